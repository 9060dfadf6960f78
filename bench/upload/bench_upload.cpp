// Uploads 200 files of 256 KB to a local FTP server with the publishing tool's worker and,
// in the same run, with libcurl's simplest upload loop; prints the ratio of the two (and of
// the worker to the same loop with the client's short poll).
#include <benchmark/benchmark.h>
#include <curl/curl.h>
#include <unistd.h>

#include <climits>
#include <cstdio>
#include <map>
#include <string>

#include "platform/ftp/connection.h"
#include "platform/ftp/errors.h"
#include "publisher/PubrelaySession.h"
#include "publisher/UploadThread.h"
#include "tests/publisher/ftp_server.h"

namespace {

const int kFiles = 200;
const size_t kFileSize = 256 * 1024;

struct Fixture {
    testftp::FtpServer server;
    testftp::TempDir local;
    testftp::TempDir cwd;
    std::string files;  // the folder of the files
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
        // The worker's log goes to the current directory.
        ok = chdir(cwd.path().c_str()) == 0;
    }
};

Fixture& Shared()
{
    static Fixture f;
    return f;
}

void BM_WorkerUpload(benchmark::State& state)
{
    Fixture& f = Shared();
    if (!f.ok) {
        state.SkipWithError("no FTP server");
        return;
    }
    CPubrelaySession session;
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
        return;
    }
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

BENCHMARK(BM_WorkerUpload)->Unit(benchmark::kMillisecond)->UseRealTime()->MinTime(3.0);
BENCHMARK(BM_CurlSimplestLoop)->Unit(benchmark::kMillisecond)->UseRealTime()->MinTime(3.0);
BENCHMARK(BM_CurlShortPollLoop)->Unit(benchmark::kMillisecond)->UseRealTime()->MinTime(3.0);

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
