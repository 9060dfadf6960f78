// Uploads 200 files of 256 KB to a local FTP server with the publishing tool's worker and,
// in the same run, with libcurl's simplest upload loop; prints the ratio of the two (and of
// the worker to the same loop with the client's short poll). Then publishes a work that
// names 300 small materials in three folders, with the worker and with lftp's mirror of the
// work's folder side by side, and prints the ratio of those two.
#include <benchmark/benchmark.h>
#include <curl/curl.h>
#include <unistd.h>

#include <spawn.h>
#include <sys/wait.h>

#include <climits>
#include <cstdio>
#include <map>
#include <string>
#include <vector>

#include "bench/brief.h"
#include "platform/ftp/connection.h"
#include "platform/ftp/errors.h"
#include "publisher/PubrelaySession.h"
#include "publisher/UploadThread.h"
#include "tests/publisher/ftp_server.h"

extern char** environ;

namespace {

const int kFiles = 200;
const size_t kFileSize = 256 * 1024;
const int kMaterials = 300;
const size_t kMaterialSize = 8 * 1024;

struct Fixture {
    testftp::FtpServer server;
    testftp::TempDir local;
    testftp::TempDir cwd;
    std::string files;  // the folder of the files
    std::string work;   // the folder of the work with 300 materials
    bool ok = false;

    Fixture()
    {
        ftp::Startup();
        testftp::ServerOptions options;
        options.logCommands = false;
        if (!server.Start(options)) {
            fprintf(stderr, "%s\n", server.error().c_str());
            return;
        }
        files = local.path() + "/lesson";
        testftp::MakeDirs(files);
        std::string data(kFileSize, '\0');
        for (size_t i = 0; i < data.size(); ++i) data[i] = static_cast<char>((i * 131) ^ (i >> 8));
        for (int i = 0; i < kFiles; ++i) testftp::WriteFile(files + "/f" + std::to_string(i) + ".bin", data);
        // The work: half its materials in img, a third in snd, the rest beside the work file.
        work = local.path() + "/work300";
        testftp::MakeDirs(work + "/img");
        testftp::MakeDirs(work + "/snd");
        std::string xml = "<?xml version=\"1.0\" encoding=\"GB2312\"?>\r\n<ZaventaProject><ZaventaScene>";
        for (int i = 0; i < kMaterials; ++i) {
            const char* folder = i < kMaterials / 2 ? "img/" : (i < kMaterials * 5 / 6 ? "snd/" : "");
            std::string name = folder + std::string("m") + std::to_string(i) + ".bin";
            testftp::WriteFile(work + "/" + name, data.substr(0, kMaterialSize));
            xml += "<ZaventaObj><MaterialSource><ELEMENT0>./" + name + "</ELEMENT0></MaterialSource></ZaventaObj>";
        }
        xml += "</ZaventaScene></ZaventaProject>\r\n";
        testftp::WriteFile(work + "/lesson.XZV", xml);
        testftp::WriteFile(work + "/lesson.html", "<html></html>");
        // The worker's log goes to the current directory.
        ok = chdir(cwd.path().c_str()) == 0;
    }
};

Fixture& Shared()
{
    static Fixture f;
    return f;
}

// Logs the worker's session in to the suite's server; false (the benchmark skipped) when
// there is no server or no login.
bool OpenSession(Fixture& f, CPubrelaySession& session, benchmark::State& state)
{
    if (!f.ok) {
        state.SkipWithError("no FTP server");
        return false;
    }
    ftp::InitLibrary(session.m_lib);
    ftp::InitConnection(session.m_lib, session.m_conn, 32768);
    session.m_conn.host = "127.0.0.1";
    session.m_conn.port = static_cast<unsigned>(f.server.port());
    session.m_conn.user = "test";
    session.m_conn.pass = "secret";
    session.m_conn.progress = UploadProgressProc;
    session.m_conn.userData = &session;
    if (session.OpenConnection() != ftp::kNoErr) {
        state.SkipWithError("cannot log in");
        return false;
    }
    return true;
}

void BM_WorkerUpload(benchmark::State& state)
{
    Fixture& f = Shared();
    CPubrelaySession session;
    if (!OpenSession(f, session, state)) return;
    int run = 0;
    for (auto _ : state) {
        std::string dir = "/w" + std::to_string(run++);
        g_uploadParam.dialog = &session;
        g_uploadParam.localPath = f.files.c_str();
        g_uploadParam.remoteDir = dir.c_str();
        UploadThreadProc(&g_uploadParam);
        state.PauseTiming();
        testftp::RemoveTree(f.server.root() + dir);
        state.ResumeTiming();
    }
    state.SetBytesProcessed(static_cast<int64_t>(state.iterations()) * kFiles * static_cast<int64_t>(kFileSize));
    ftp::CloseHost(session.m_conn);
}

size_t ReadFileData(char* buffer, size_t size, size_t count, void* user)
{
    return fread(buffer, size, count, static_cast<FILE*>(user));
}

void BM_CurlSimplestLoop(benchmark::State& state)
{
    Fixture& f = Shared();
    if (!f.ok) {
        state.SkipWithError("no FTP server");
        return;
    }
    CURL* curl = curl_easy_init();
    int run = 0;
    for (auto _ : state) {
        std::string dir = "/c" + std::to_string(run++);
        for (int i = 0; i < kFiles; ++i) {
            std::string name = "f" + std::to_string(i) + ".bin";
            FILE* in = fopen((f.files + "/" + name).c_str(), "rb");
            std::string url = "ftp://127.0.0.1:" + std::to_string(f.server.port()) + dir + "/" + name;
            curl_easy_setopt(curl, CURLOPT_URL, url.c_str());
            curl_easy_setopt(curl, CURLOPT_USERPWD, "test:secret");
            curl_easy_setopt(curl, CURLOPT_UPLOAD, 1L);
            curl_easy_setopt(curl, CURLOPT_READFUNCTION, ReadFileData);
            curl_easy_setopt(curl, CURLOPT_READDATA, in);
            curl_easy_setopt(curl, CURLOPT_INFILESIZE_LARGE, static_cast<curl_off_t>(kFileSize));
            curl_easy_setopt(curl, CURLOPT_FTP_CREATE_MISSING_DIRS, static_cast<long>(CURLFTP_CREATE_DIR));
            if (curl_easy_perform(curl) != CURLE_OK) state.SkipWithError("upload failed");
            fclose(in);
        }
        state.PauseTiming();
        testftp::RemoveTree(f.server.root() + dir);
        state.ResumeTiming();
    }
    state.SetBytesProcessed(static_cast<int64_t>(state.iterations()) * kFiles * static_cast<int64_t>(kFileSize));
    curl_easy_cleanup(curl);
}

// The same loop driven through a multi handle with a short poll, as the tool's client does:
// libcurl 7.88 can leave an FTP data connection waiting for its next wake-up, which costs
// the plain loop above up to a second per file; this one shows the worker's own overhead.
void BM_CurlShortPollLoop(benchmark::State& state)
{
    Fixture& f = Shared();
    if (!f.ok) {
        state.SkipWithError("no FTP server");
        return;
    }
    CURL* curl = curl_easy_init();
    CURLM* multi = curl_multi_init();
    int run = 0;
    for (auto _ : state) {
        std::string dir = "/m" + std::to_string(run++);
        for (int i = 0; i < kFiles; ++i) {
            std::string name = "f" + std::to_string(i) + ".bin";
            FILE* in = fopen((f.files + "/" + name).c_str(), "rb");
            std::string url = "ftp://127.0.0.1:" + std::to_string(f.server.port()) + dir + "/" + name;
            curl_easy_setopt(curl, CURLOPT_URL, url.c_str());
            curl_easy_setopt(curl, CURLOPT_USERPWD, "test:secret");
            curl_easy_setopt(curl, CURLOPT_UPLOAD, 1L);
            curl_easy_setopt(curl, CURLOPT_READFUNCTION, ReadFileData);
            curl_easy_setopt(curl, CURLOPT_READDATA, in);
            curl_easy_setopt(curl, CURLOPT_INFILESIZE_LARGE, static_cast<curl_off_t>(kFileSize));
            curl_easy_setopt(curl, CURLOPT_FTP_CREATE_MISSING_DIRS, static_cast<long>(CURLFTP_CREATE_DIR));
            curl_multi_add_handle(multi, curl);
            int running = 1;
            while (running) {
                curl_multi_perform(multi, &running);
                if (running) curl_multi_poll(multi, nullptr, 0, 5, nullptr);
            }
            int left = 0;
            while (CURLMsg* msg = curl_multi_info_read(multi, &left)) {
                if (msg->msg == CURLMSG_DONE && msg->data.result != CURLE_OK) state.SkipWithError("upload failed");
            }
            curl_multi_remove_handle(multi, curl);
            fclose(in);
        }
        state.PauseTiming();
        testftp::RemoveTree(f.server.root() + dir);
        state.ResumeTiming();
    }
    state.SetBytesProcessed(static_cast<int64_t>(state.iterations()) * kFiles * static_cast<int64_t>(kFileSize));
    curl_multi_cleanup(multi);
    curl_easy_cleanup(curl);
}

// The work with its 300 materials, as the dialog publishes it.
void BM_WorkerWork300(benchmark::State& state)
{
    Fixture& f = Shared();
    CPubrelaySession session;
    if (!OpenSession(f, session, state)) return;
    int run = 0;
    for (auto _ : state) {
        std::string dir = "/p" + std::to_string(run++);
        g_uploadParam.dialog = &session;
        g_uploadParam.localPath = (f.work + "/lesson.XZV").c_str();
        g_uploadParam.remoteDir = dir.c_str();
        UploadThreadProc(&g_uploadParam);
        state.PauseTiming();
        std::string sent;
        if (!testftp::ReadFile(f.server.root() + dir + "/img/m0.bin", sent) || sent.size() != kMaterialSize)
            state.SkipWithError("the materials did not arrive");
        testftp::RemoveTree(f.server.root() + dir);
        state.ResumeTiming();
    }
    ftp::CloseHost(session.m_conn);
}

// lftp's mirror of the work's folder to the server: every file once, over one session.
void BM_LftpMirror300(benchmark::State& state)
{
    Fixture& f = Shared();
    if (!f.ok) {
        state.SkipWithError("no FTP server");
        return;
    }
    int run = 0;
    for (auto _ : state) {
        std::string dir = "/l" + std::to_string(run++);
        std::string script = "set ftp:ssl-allow no; set net:max-retries 1; open -u test,secret -p " +
                             std::to_string(f.server.port()) + " 127.0.0.1; mirror -R " + f.work + " " + dir +
                             "; quit";
        std::vector<std::string> args = {"/usr/bin/lftp", "-c", script};
        std::vector<char*> argv;
        for (std::string& a : args) argv.push_back(&a[0]);
        argv.push_back(nullptr);
        pid_t pid;
        int status = -1;
        if (posix_spawn(&pid, argv[0], nullptr, nullptr, argv.data(), environ) != 0 || waitpid(pid, &status, 0) < 0 ||
            status != 0) {
            state.SkipWithError("lftp failed (scripts/setup installs it)");
            return;
        }
        state.PauseTiming();
        testftp::RemoveTree(f.server.root() + dir);
        state.ResumeTiming();
    }
}

BENCHMARK(BM_WorkerUpload)->Unit(benchmark::kMillisecond)->UseRealTime()->MinTime(bench::Seconds(3.0));
BENCHMARK(BM_CurlSimplestLoop)->Unit(benchmark::kMillisecond)->UseRealTime()->MinTime(bench::Seconds(3.0));
BENCHMARK(BM_CurlShortPollLoop)->Unit(benchmark::kMillisecond)->UseRealTime()->MinTime(bench::Seconds(3.0));
BENCHMARK(BM_WorkerWork300)->Unit(benchmark::kMillisecond)->UseRealTime()->MinTime(bench::Seconds(5.0));
BENCHMARK(BM_LftpMirror300)->Unit(benchmark::kMillisecond)->UseRealTime()->MinTime(bench::Seconds(5.0));

// Prints the worker's time over the plain loop's after the usual table.
class RatioReporter : public benchmark::ConsoleReporter {
public:
    void ReportRuns(const std::vector<Run>& runs) override
    {
        ConsoleReporter::ReportRuns(runs);
        for (const Run& r : runs) {
            if (r.run_type == Run::RT_Iteration) times_[r.run_name.function_name] = r.GetAdjustedRealTime();
        }
    }
    void Finalize() override
    {
        ConsoleReporter::Finalize();
        auto w = times_.find("BM_WorkerUpload");
        auto c = times_.find("BM_CurlSimplestLoop");
        auto m = times_.find("BM_CurlShortPollLoop");
        if (w != times_.end() && c != times_.end() && c->second > 0) {
            printf("ratio worker / simplest loop: %.3f (goal: at most 1.2)\n", w->second / c->second);
        }
        if (w != times_.end() && m != times_.end() && m->second > 0) {
            printf("ratio worker / short-poll loop: %.3f\n", w->second / m->second);
        }
        auto p = times_.find("BM_WorkerWork300");
        auto l = times_.find("BM_LftpMirror300");
        if (p != times_.end() && l != times_.end() && l->second > 0) {
            printf("ratio worker / lftp mirror, work of %d materials: %.3f (goal: at most 1.0)\n", kMaterials,
                   p->second / l->second);
        }
    }

private:
    std::map<std::string, double> times_;
};

}  // namespace

int main(int argc, char** argv)
{
    benchmark::Initialize(&argc, argv);
    RatioReporter reporter;
    benchmark::RunSpecifiedBenchmarks(&reporter);
    benchmark::Shutdown();
    return 0;
}
