// zvxhost, the control's host, run as a program by tests: the program of the build, a
// scratch folder removed afterwards, and what one run printed and returned.
#pragma once

#include <sys/wait.h>
#include <unistd.h>

#include <cstdlib>
#include <fstream>
#include <sstream>
#include <string>

#include <gtest/gtest.h>

namespace hosttest {

struct HostRun {
    int exitCode = -1;
    std::string out;
    std::string err;
};

inline std::string ReadFile(const std::string& path)
{
    std::ifstream in(path, std::ios::binary);
    std::stringstream s;
    s << in.rdbuf();
    return s.str();
}

class HostTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        const char* bin = std::getenv("ZV_BINARY_DIR");
        ASSERT_NE(bin, nullptr) << "ZV_BINARY_DIR is set by the test runner";
        bin_ = bin;
        host_ = bin_ + "/bin/zvxhost";
        ASSERT_EQ(access(host_.c_str(), X_OK), 0) << host_;
        char dir[] = "/tmp/zvxhostXXXXXX";
        ASSERT_NE(mkdtemp(dir), nullptr);
        dir_ = dir;
    }
    void TearDown() override { std::system(("rm -rf '" + dir_ + "'").c_str()); }

    // Runs zvxhost with the arguments (already quoted where needed); its output goes to
    // files named after the run.
    HostRun Host(const std::string& args, const std::string& name = "run") { return Run(host_, args, name); }

    // Runs a program of the build (its command, with any environment changes before it).
    HostRun Run(const std::string& program, const std::string& args, const std::string& name = "run")
    {
        HostRun r;
        const std::string out = dir_ + "/" + name + ".stdout";
        const std::string err = dir_ + "/" + name + ".stderr";
        // The control library and the host both carry the window layer, and the library's
        // references resolve to the host's copy; an address-sanitized build would report
        // the twin definitions.
        const char* asan = std::getenv("ASAN_OPTIONS");
        const std::string env = std::string("ASAN_OPTIONS='") + (asan ? asan : "") + ":detect_odr_violation=0' ";
        int status = std::system((env + program + " " + args + " >'" + out + "' 2>'" + err + "'").c_str());
        r.exitCode = WIFEXITED(status) ? WEXITSTATUS(status) : -1;
        r.out = ReadFile(out);
        r.err = ReadFile(err);
        return r;
    }

    std::string WriteFile(const std::string& name, const std::string& bytes)
    {
        const std::string path = dir_ + "/" + name;
        std::ofstream(path, std::ios::binary) << bytes;
        return path;
    }

    std::string bin_;
    std::string host_;
    std::string dir_;
};

}  // namespace hosttest
