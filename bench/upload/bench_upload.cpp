// Uploads 200 files of 256 KB to a local FTP server with the publishing tool's worker and,
// in rounds with it, with libcurl's simplest upload loop; prints the ratio of the two (and of
// the worker to the same loop with the client's short poll). Then publishes a work that
// names 300 small materials in three folders, with the worker and with lftp's mirror of the
// work's folder in rounds, and prints the ratio of those two. Each ratio is the median of the
// rounds' ratios (bench/rounds.h).
#include <benchmark/benchmark.h>
#include <curl/curl.h>
#include <unistd.h>

#include <spawn.h>
#include <sys/stat.h>
#include <sys/wait.h>

#include <climits>
#include <cstdio>
#include <string>
#include <vector>

#include "bench/brief.h"
#include "bench/rounds.h"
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

// The worker's upload of the files into dir.
void WorkerUpload(Fixture& f, CPubrelaySession& session, const std::string& dir)
{
    g_uploadParam.dialog = &session;
    g_uploadParam.localPath = f.files.c_str();
    g_uploadParam.remoteDir = dir.c_str();
    UploadThreadProc(&g_uploadParam);
}

size_t ReadFileData(char* buffer, size_t size, size_t count, void* user)
{
    return fread(buffer, size, count, static_cast<FILE*>(user));
}

// Sets curl up to upload the file i of the files into dir; the file to close after.
FILE* PrepareCurlUpload(Fixture& f, CURL* curl, const std::string& dir, int i)
{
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
    return in;
}

// True when every file of the files is in the server's dir, whole.
bool AllArrived(Fixture& f, const std::string& dir)
{
    for (int i = 0; i < kFiles; ++i) {
        struct stat st;
        const std::string path = f.server.root() + dir + "/f" + std::to_string(i) + ".bin";
        if (stat(path.c_str(), &st) != 0 || static_cast<size_t>(st.st_size) != kFileSize) return false;
    }
    return true;
}

// libcurl's simplest upload loop; false when a file failed.
bool CurlSimplestLoop(Fixture& f, CURL* curl, const std::string& dir)
{
    bool ok = true;
    for (int i = 0; i < kFiles; ++i) {
        FILE* in = PrepareCurlUpload(f, curl, dir, i);
        ok = curl_easy_perform(curl) == CURLE_OK && ok;
        fclose(in);
    }
    return ok;
}

// The same loop driven through a multi handle with a short poll, as the tool's client does:
// libcurl 7.88 can leave an FTP data connection waiting for its next wake-up, which costs
// the plain loop above up to a second per file; this one shows the worker's own overhead.
bool CurlShortPollLoop(Fixture& f, CURL* curl, CURLM* multi, const std::string& dir)
{
    bool ok = true;
    for (int i = 0; i < kFiles; ++i) {
        FILE* in = PrepareCurlUpload(f, curl, dir, i);
        curl_multi_add_handle(multi, curl);
        int running = 1;
        while (running) {
            curl_multi_perform(multi, &running);
            if (running) curl_multi_poll(multi, nullptr, 0, 5, nullptr);
        }
        int left = 0;
        while (CURLMsg* msg = curl_multi_info_read(multi, &left))
            if (msg->msg == CURLMSG_DONE && msg->data.result != CURLE_OK) ok = false;
        curl_multi_remove_handle(multi, curl);
        fclose(in);
    }
    return ok;
}

// The worker, the simplest loop and the short-poll loop upload the files in rounds
// (bench::Rounds), each into a folder of its own that goes after the round; wall time, as
// the uploads wait on the server.
void BM_WorkerAgainstLoops(benchmark::State& state)
{
    Fixture& f = Shared();
    CPubrelaySession session;
    if (!OpenSession(f, session, state)) return;
    CURL* curl = curl_easy_init();
    CURLM* multi = curl_multi_init();
    bench::Rounds rounds(3);
    bool ok = true;
    int run = 0;
    for (auto _ : state) {
        const std::string n = std::to_string(run++);
        rounds.Take(bench::WallSeconds, {[&] { WorkerUpload(f, session, "/w" + n); },
                                         [&] { ok = CurlSimplestLoop(f, curl, "/c" + n) && ok; },
                                         [&] { ok = CurlShortPollLoop(f, curl, multi, "/m" + n) && ok; }});
        state.PauseTiming();
        // A side that sent less than every file would read fast: the round counts for nothing.
        for (const char* side : {"/w", "/c", "/m"}) {
            ok = AllArrived(f, side + n) && ok;
            testftp::RemoveTree(f.server.root() + side + n);
        }
        state.ResumeTiming();
        if (!ok) {
            state.SkipWithError("upload failed");
            break;
        }
    }
    for (size_t side = 0; side < 3; ++side)
        state.counters[side == 0 ? "worker_ms" : side == 1 ? "simplest_ms" : "short_poll_ms"] =
            rounds.Time(side).median * 1e3;
    rounds.Counters(state, "simplest", 0, 1);
    const bench::Spread shortPoll = rounds.Ratio(0, 2);
    state.counters["short_poll"] = shortPoll.median;
    state.counters["short_poll_low"] = shortPoll.low;
    state.counters["short_poll_high"] = shortPoll.high;
    curl_multi_cleanup(multi);
    curl_easy_cleanup(curl);
    ftp::CloseHost(session.m_conn);
}

// The work with its 300 materials, as the dialog publishes it.
void WorkerWork300(Fixture& f, CPubrelaySession& session, const std::string& dir)
{
    const std::string work = f.work + "/lesson.XZV";
    g_uploadParam.dialog = &session;
    g_uploadParam.localPath = work.c_str();
    g_uploadParam.remoteDir = dir.c_str();
    UploadThreadProc(&g_uploadParam);
}

// lftp's mirror of the work's folder to the server: every file once, over one session.
bool LftpMirror300(Fixture& f, const std::string& dir)
{
    std::string script = "set ftp:ssl-allow no; set net:max-retries 1; open -u test,secret -p " +
                         std::to_string(f.server.port()) + " 127.0.0.1; mirror -R " + f.work + " " + dir + "; quit";
    std::vector<std::string> args = {"/usr/bin/lftp", "-c", script};
    std::vector<char*> argv;
    for (std::string& a : args) argv.push_back(&a[0]);
    argv.push_back(nullptr);
    pid_t pid;
    int status = -1;
    return posix_spawn(&pid, argv[0], nullptr, nullptr, argv.data(), environ) == 0 && waitpid(pid, &status, 0) >= 0 &&
           status == 0;
}

// The worker's publishing of the work and lftp's mirror of it in rounds, wall time.
void BM_WorkerAgainstLftp300(benchmark::State& state)
{
    Fixture& f = Shared();
    CPubrelaySession session;
    if (!OpenSession(f, session, state)) return;
    bench::Rounds rounds(2);
    bool mirrored = true;
    int run = 0;
    for (auto _ : state) {
        const std::string n = std::to_string(run++);
        rounds.Take(bench::WallSeconds, {[&] { WorkerWork300(f, session, "/p" + n); },
                                         [&] { mirrored = LftpMirror300(f, "/l" + n) && mirrored; }});
        state.PauseTiming();
        std::string sent;
        const bool arrived =
            testftp::ReadFile(f.server.root() + "/p" + n + "/img/m0.bin", sent) && sent.size() == kMaterialSize;
        testftp::RemoveTree(f.server.root() + "/p" + n);
        testftp::RemoveTree(f.server.root() + "/l" + n);
        state.ResumeTiming();
        if (!arrived) {
            state.SkipWithError("the materials did not arrive");
            break;
        }
        if (!mirrored) {
            state.SkipWithError("lftp failed (scripts/setup installs it)");
            break;
        }
    }
    state.counters["worker_ms"] = rounds.Time(0).median * 1e3;
    state.counters["lftp_ms"] = rounds.Time(1).median * 1e3;
    rounds.Counters(state, "lftp", 0, 1);
    ftp::CloseHost(session.m_conn);
}

// Rounds of about ten seconds in all.
BENCHMARK(BM_WorkerAgainstLoops)->Unit(benchmark::kMillisecond)->UseRealTime()->Iterations(bench::Times(11));
BENCHMARK(BM_WorkerAgainstLftp300)->Unit(benchmark::kMillisecond)->UseRealTime()->Iterations(bench::Times(11));

}  // namespace

int main(int argc, char** argv)
{
    benchmark::Initialize(&argc, argv);
    bench::RoundsReporter<> reporter({
        {"BM_WorkerAgainstLoops", "simplest", "worker / simplest loop", "at most 1.2"},
        {"BM_WorkerAgainstLoops", "short_poll", "worker / short-poll loop", "none"},
        {"BM_WorkerAgainstLftp300", "lftp", "worker / lftp mirror, work of 300 materials", "at most 1.0"},
    });
    benchmark::RunSpecifiedBenchmarks(&reporter);
    benchmark::Shutdown();
    return 0;
}
