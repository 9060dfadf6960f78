#include "platform/net/transfer.h"

#include <errno.h>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <cstdlib>
#include <deque>
#include <map>
#include <memory>
#include <mutex>
#include <thread>
#include <utility>
#include <vector>

#include <curl/curl.h>

#include "platform/net/urlmoniker.h"
#include "platform/win/largepages.h"

namespace zvnet {
namespace detail {

namespace {

// Takes bytes more from the work's budget into the transfer's charge; false when they are
// not left.
bool ChargeMore(Transfer& t, uint64_t bytes)
{
    std::shared_ptr<void> share = t.gate->Take(bytes);
    if (!share) return false;
    if (t.charge)
        t.charge = std::make_shared<std::pair<std::shared_ptr<void>, std::shared_ptr<void>>>(std::move(t.charge),
                                                                                            std::move(share));
    else
        t.charge = std::move(share);
    t.charged += bytes;
    return true;
}

// Makes room in the transfer's data for more bytes; with a gate, the work's budget holds
// them first. expected: the length the resource is said to have, 0 when not said. A body
// said to be longer than what is left never fits: its whole length is taken at once, or it
// fails before taking any. One of no said length takes its bytes as they come, an eighth
// more than it holds at a time (64 KiB to 1 MiB), and while its block moves to a larger
// one the bytes copied are held twice. False when the budget cannot hold the bytes.
bool MakeRoom(Transfer& t, size_t more, uint64_t expected)
{
    std::vector<BYTE>& data = t.data;
    const uint64_t need = static_cast<uint64_t>(data.size()) + more;
    if (!t.gate) return true;  // the vector grows as it needs
    constexpr uint64_t kFirstBlock = 64 * 1024, kMostStep = 1 << 20;
    const bool said = expected >= need;
    if (need > t.charged) {
        if (said) {
            if (!ChargeMore(t, expected - t.charged)) {
                t.refusedBytes = expected;
                return false;
            }
        } else {
            const uint64_t step = std::clamp(t.charged / 8, kFirstBlock, kMostStep);
            const uint64_t want = std::max(need, std::min<uint64_t>(t.charged + step, t.settings.maxBytes));
            if (!ChargeMore(t, want - t.charged) && !ChargeMore(t, need - t.charged)) {
                t.refusedBytes = need;
                return false;
            }
        }
    }
    if (need <= data.capacity()) return true;
    uint64_t block = said ? expected : std::max<uint64_t>(2 * data.capacity(), kFirstBlock);
    block = std::max(need, std::min<uint64_t>(block, t.settings.maxBytes));
    // The bytes held so far are copied into the new block.
    std::shared_ptr<void> copied;
    if (!data.empty() && !(copied = t.gate->Take(data.size()))) {
        t.refusedBytes = need;
        return false;
    }
    try {
        data.reserve(static_cast<size_t>(block));
    } catch (const std::exception&) {
        return false;
    }
    return true;
}

// Where libcurl writes the bytes of one transfer.
struct Sink {
    Transfer* transfer = nullptr;
    CURL* handle = nullptr;
    bool tooLarge = false;
    bool overBudget = false;
    bool headChecked = false;
    bool headRefused = false;
    size_t told = 0;  // bytes the transfer's progress heard of
};

// Whether the transfer's head check refuses what it holds: once its head has come, or
// (whole) at its end; each transfer is looked at once.
bool HeadRefused(Transfer& t, bool* checked, bool whole)
{
    if (*checked || !t.headCheck.accept || (!whole && t.data.size() < t.headCheck.bytes)) return false;
    *checked = true;
    return !t.headCheck.accept(t.data.data(), t.data.size());
}

// The text of a transfer its head check refused.
const char kRefusedHead[] = "not what was asked for";

// The pages of a large block the bytes are written into are mapped a MiB ahead of them at a
// time, as the bytes reach each MiB, rather than a fault a page: fresh pages cost about half
// as much again that way here.
void PopulateAhead(std::vector<BYTE>& bytes, size_t more)
{
    constexpr size_t kAhead = size_t(1) << 20;
    const size_t to = bytes.size() + more;
    if (bytes.capacity() < std::max(to, largepages::kPopulateBytes)) return;
    const size_t done = (bytes.size() + kAhead - 1) / kAhead * kAhead;
    const size_t want = std::min(bytes.capacity(), (to + kAhead - 1) / kAhead * kAhead);
    if (want > done) largepages::Populate(bytes.data() + done, want - done);
}

size_t WriteBytes(char* data, size_t size, size_t count, void* user)
{
    auto* sink = static_cast<Sink*>(user);
    size_t n = size * count;
    Transfer& t = *sink->transfer;
    std::vector<BYTE>& bytes = t.data;
    if (n > t.settings.maxBytes - bytes.size()) {
        sink->tooLarge = true;
        return 0;  // libcurl stops with CURLE_WRITE_ERROR
    }
    curl_off_t said = -1;
    if (t.gate && curl_easy_getinfo(sink->handle, CURLINFO_CONTENT_LENGTH_DOWNLOAD_T, &said) != CURLE_OK) said = -1;
    if (!MakeRoom(t, n, said > 0 ? static_cast<uint64_t>(said) : 0)) {
        sink->overBudget = true;
        return 0;
    }
    PopulateAhead(bytes, n);
    bytes.insert(bytes.end(), reinterpret_cast<BYTE*>(data), reinterpret_cast<BYTE*>(data) + n);
    // The body of a redirect is not the resource's.
    long status = 0;
    curl_easy_getinfo(sink->handle, CURLINFO_RESPONSE_CODE, &status);
    if ((status < 300 || status > 399) && HeadRefused(t, &sink->headChecked, false)) {
        sink->headRefused = true;
        return 0;
    }
    return n;
}

// Lets a blocking transfer notice its cancellation, and tells its progress of new bytes.
int Progress(void* user, curl_off_t total, curl_off_t, curl_off_t, curl_off_t)
{
    auto* sink = static_cast<Sink*>(user);
    Transfer& t = *sink->transfer;
    if (t.token.IsCancelled()) return 1;
    if (t.progress && t.data.size() != sink->told) {
        sink->told = t.data.size();
        t.progress(sink->told, total > 0 ? static_cast<uint64_t>(total) : 0);
    }
    return 0;
}

void Fail(Transfer& t, HRESULT hr, const std::string& why)
{
    t.result = hr;
    t.error = why;
    std::vector<BYTE>().swap(t.data);
    t.charge.reset();
    t.charged = 0;
}

// The text of a transfer the work's budget could not hold.
const char* const kOverBudget = kOverBudgetText;

// Reads a file address whole. Only a regular file is read: it is opened without waiting
// (a FIFO would block the open) and checked on the open descriptor, so that a FIFO, a
// device or a folder put in its place after a check is never read.
void ReadFile(Transfer& t)
{
    const std::string path = ResolveFileAddress(t.address);
    const int fd = path.empty() ? -1 : ::open(path.c_str(), O_RDONLY | O_NONBLOCK | O_CLOEXEC | O_NOCTTY);
    if (fd < 0) {
        Fail(t, INET_E_RESOURCE_NOT_FOUND, "file not found");
        return;
    }
    struct stat st;
    if (::fstat(fd, &st) != 0 || !S_ISREG(st.st_mode)) {
        ::close(fd);
        Fail(t, INET_E_RESOURCE_NOT_FOUND, "not a file");
        return;
    }
    if (static_cast<uint64_t>(st.st_size) > t.settings.maxBytes) {
        ::close(fd);
        Fail(t, INET_E_DATA_NOT_AVAILABLE, "file larger than the download limit");
        return;
    }
    t.data.clear();
    if (!MakeRoom(t, static_cast<size_t>(st.st_size), static_cast<uint64_t>(st.st_size))) {
        ::close(fd);
        Fail(t, INET_E_DATA_NOT_AVAILABLE, kOverBudget);
        return;
    }
    BYTE buffer[65536];
    bool checked = false;
    for (;;) {
        if (t.token.IsCancelled()) {
            ::close(fd);
            Fail(t, E_ABORT, "cancelled");
            return;
        }
        const ssize_t n = ::read(fd, buffer, sizeof buffer);
        if (n == 0) break;
        if (n < 0) {
            if (errno == EINTR) continue;
            ::close(fd);
            Fail(t, INET_E_DOWNLOAD_FAILURE, "cannot read the file");
            return;
        }
        // A file that grows while it is read is held to the limit too.
        if (static_cast<uint64_t>(n) > t.settings.maxBytes - t.data.size()) {
            ::close(fd);
            Fail(t, INET_E_DATA_NOT_AVAILABLE, "file larger than the download limit");
            return;
        }
        if (!MakeRoom(t, static_cast<size_t>(n), 0)) {
            ::close(fd);
            Fail(t, INET_E_DATA_NOT_AVAILABLE, kOverBudget);
            return;
        }
        t.data.insert(t.data.end(), buffer, buffer + n);
        if (HeadRefused(t, &checked, false)) {
            ::close(fd);
            Fail(t, INET_E_DATA_NOT_AVAILABLE, kRefusedHead);
            return;
        }
    }
    ::close(fd);
    if (HeadRefused(t, &checked, true)) {
        Fail(t, INET_E_DATA_NOT_AVAILABLE, kRefusedHead);
        return;
    }
    t.result = S_OK;
}

// The URL libcurl fetches; "" when there is nothing for libcurl to do: the transfer has
// ended (a file is read here, at once) or failed.
std::string PrepareUrl(Transfer& t)
{
    switch (t.address.kind) {
    case AddressKind::Http:
    case AddressKind::Https:
        return t.address.location;
    case AddressKind::File:
        ReadFile(t);
        return std::string();
    case AddressKind::Invalid:
        break;
    }
    Fail(t, INET_E_INVALID_URL, "not an address");
    return std::string();
}

struct Easy {
    CURL* handle = nullptr;
    Sink sink;
    char error[CURL_ERROR_SIZE] = {};
    int hops = 0;
};

// Redirects one fetch follows at most.
constexpr int kMaxRedirects = 10;

bool Configure(Easy& e, Transfer& t, const std::string& url)
{
    CURL* c = curl_easy_init();
    if (!c) {
        Fail(t, E_OUTOFMEMORY, "out of memory");
        return false;
    }
    e.handle = c;
    e.sink.transfer = &t;
    e.sink.handle = c;
    const Settings& s = t.settings;
    curl_easy_setopt(c, CURLOPT_URL, url.c_str());
    curl_easy_setopt(c, CURLOPT_PROTOCOLS_STR, "http,https");
    // Redirects are followed here, hop by hop (NextHop), never by libcurl.
    curl_easy_setopt(c, CURLOPT_FOLLOWLOCATION, 0L);
    curl_easy_setopt(c, CURLOPT_FAILONERROR, 1L);
    curl_easy_setopt(c, CURLOPT_NOSIGNAL, 1L);
    curl_easy_setopt(c, CURLOPT_CONNECTTIMEOUT_MS, static_cast<long>(s.connectTimeoutMs));
    curl_easy_setopt(c, CURLOPT_TIMEOUT_MS, static_cast<long>(s.totalTimeoutMs));
    if (s.stallTimeoutMs) {
        curl_easy_setopt(c, CURLOPT_LOW_SPEED_LIMIT, 1L);
        curl_easy_setopt(c, CURLOPT_LOW_SPEED_TIME, static_cast<long>((s.stallTimeoutMs + 999) / 1000));
    }
    curl_easy_setopt(c, CURLOPT_MAXFILESIZE_LARGE, static_cast<curl_off_t>(s.maxBytes));
    curl_easy_setopt(c, CURLOPT_WRITEFUNCTION, &WriteBytes);
    curl_easy_setopt(c, CURLOPT_WRITEDATA, &e.sink);
    curl_easy_setopt(c, CURLOPT_XFERINFOFUNCTION, &Progress);
    curl_easy_setopt(c, CURLOPT_XFERINFODATA, &e.sink);
    curl_easy_setopt(c, CURLOPT_NOPROGRESS, 0L);
    curl_easy_setopt(c, CURLOPT_ERRORBUFFER, e.error);
    if (t.post) {
        curl_easy_setopt(c, CURLOPT_POSTFIELDSIZE_LARGE, static_cast<curl_off_t>(t.postData.size()));
        const char* body = t.postData.empty() ? "" : reinterpret_cast<const char*>(t.postData.data());
        curl_easy_setopt(c, CURLOPT_COPYPOSTFIELDS, body);
    }
    return true;
}

HRESULT ResultOf(CURLcode code, CURL* c, bool tooLarge)
{
    if (tooLarge) return INET_E_DATA_NOT_AVAILABLE;  // over the byte cap or the work's budget, or refused
    switch (code) {
    case CURLE_OK:
        return S_OK;
    case CURLE_ABORTED_BY_CALLBACK:
        return E_ABORT;
    case CURLE_UNSUPPORTED_PROTOCOL:
        return INET_E_UNKNOWN_PROTOCOL;
    case CURLE_URL_MALFORMAT:
        return INET_E_INVALID_URL;
    case CURLE_COULDNT_RESOLVE_HOST:
    case CURLE_COULDNT_RESOLVE_PROXY:
    case CURLE_FILE_COULDNT_READ_FILE:
    case CURLE_REMOTE_FILE_NOT_FOUND:
        return INET_E_RESOURCE_NOT_FOUND;
    case CURLE_COULDNT_CONNECT:
        return INET_E_CANNOT_CONNECT;
    case CURLE_OPERATION_TIMEDOUT:
        return INET_E_CONNECTION_TIMEOUT;
    case CURLE_FILESIZE_EXCEEDED:
        return INET_E_DATA_NOT_AVAILABLE;
    case CURLE_PEER_FAILED_VERIFICATION:
    case CURLE_SSL_CONNECT_ERROR:
    case CURLE_SSL_CERTPROBLEM:
    case CURLE_SSL_CACERT_BADFILE:
        return INET_E_SECURITY_PROBLEM;
    case CURLE_HTTP_RETURNED_ERROR: {
        long status = 0;
        curl_easy_getinfo(c, CURLINFO_RESPONSE_CODE, &status);
        if (status == 404 || status == 410) return INET_E_RESOURCE_NOT_FOUND;
        if (status == 401 || status == 403) return E_ACCESSDENIED;
        return INET_E_DOWNLOAD_FAILURE;
    }
    default:
        return INET_E_DOWNLOAD_FAILURE;
    }
}

enum class Hop { None, Follow, Refused };

// Whether a finished request sends the fetch on, and where (*next). A redirect may lead
// to another page only (never to a file of this machine), on the site the transfer
// allows; a refused one fails the transfer.
Hop NextHop(Easy& e, std::string* next)
{
    Transfer& t = *e.sink.transfer;
    long status = 0;
    char* location = nullptr;
    curl_easy_getinfo(e.handle, CURLINFO_RESPONSE_CODE, &status);
    if (status < 300 || status > 399) return Hop::None;
    if (curl_easy_getinfo(e.handle, CURLINFO_REDIRECT_URL, &location) != CURLE_OK || !location) return Hop::None;
    Address to;
    to.location = location;
    if (to.location.compare(0, 7, "http://") == 0)
        to.kind = AddressKind::Http;
    else if (to.location.compare(0, 8, "https://") == 0)
        to.kind = AddressKind::Https;
    const char* why = nullptr;
    if (to.kind == AddressKind::Invalid) {
        why = "redirect to an address that is no web page";
    } else if (t.redirectSite != kAnySite) {
        const std::string allowed = t.redirectSite.empty() ? SiteOf(t.address) : t.redirectSite;
        if (allowed.empty() || SiteOf(to) != allowed) why = "redirect leaves the site";
    }
    if (!why && ++e.hops > kMaxRedirects) why = "too many redirects";
    if (why) {
        Fail(t, INET_E_REDIRECT_FAILED, why);
        return Hop::Refused;
    }
    *next = to.location;
    t.data.clear();
    return Hop::Follow;
}

// Points the handle at the next hop's address; the bytes of the redirect are gone. A POST
// goes on as a GET except after 307 and 308, as browsers do.
void Redirect(Easy& e, const std::string& next)
{
    e.error[0] = '\0';
    long status = 0;
    curl_easy_getinfo(e.handle, CURLINFO_RESPONSE_CODE, &status);
    if (status != 307 && status != 308) curl_easy_setopt(e.handle, CURLOPT_HTTPGET, 1L);
    curl_easy_setopt(e.handle, CURLOPT_URL, next.c_str());
}

void Complete(Easy& e, CURLcode code)
{
    Transfer& t = *e.sink.transfer;
    HRESULT hr = ResultOf(code, e.handle, e.sink.tooLarge || e.sink.overBudget || e.sink.headRefused);
    if (hr == S_OK && HeadRefused(t, &e.sink.headChecked, true)) {
        e.sink.headRefused = true;
        hr = INET_E_DATA_NOT_AVAILABLE;
    }
    if (hr == S_OK) {
        t.result = S_OK;
    } else {
        std::string why = e.error[0] ? std::string(e.error) : std::string(curl_easy_strerror(code));
        if (e.sink.tooLarge) why = "larger than the download limit";
        if (e.sink.overBudget) why = kOverBudget;
        if (e.sink.headRefused) why = kRefusedHead;
        Fail(t, hr, why);
    }
    curl_easy_cleanup(e.handle);
    e.handle = nullptr;
}

void GlobalInit()
{
    static std::once_flag once;
    std::call_once(once, [] { curl_global_init(CURL_GLOBAL_DEFAULT); });
}

// The download thread: one multi handle for every transfer in progress. Never destroyed;
// the thread is stopped and joined when the process exits.
class Engine {
public:
    static Engine* Get(bool create)
    {
        std::lock_guard<std::mutex> guard(InstanceLock());
        if (!instance_ && create) {
            instance_ = new Engine;
            std::atexit(&Engine::StopAtExit);
        }
        return instance_;
    }

    void Add(std::shared_ptr<Transfer> t, std::function<void()> done)
    {
        {
            std::lock_guard<std::mutex> guard(lock_);
            if (!stopped_) {
                incoming_.push_back(Job{std::move(t), std::move(done)});
                curl_multi_wakeup(multi_);
                return;
            }
        }
        // After the process began to exit nothing runs any more; the transfer ends at once.
        Fail(*t, E_ABORT, "downloads have stopped");
        done();
    }

    void Wake()
    {
        std::lock_guard<std::mutex> guard(lock_);
        if (!stopped_) curl_multi_wakeup(multi_);
    }

private:
    struct Job {
        std::shared_ptr<Transfer> transfer;
        std::function<void()> done;
    };
    struct Active {
        Job job;
        Easy easy;
    };
    // The jobs of one gate: how many run, and those waiting their turn.
    struct Slot {
        size_t running = 0;
        std::deque<Job> waiting;
    };

    Engine()
    {
        GlobalInit();
        multi_ = curl_multi_init();
        thread_ = std::thread([this] { Run(); });
    }

    static std::mutex& InstanceLock()
    {
        static std::mutex* lock = new std::mutex;
        return *lock;
    }

    static void StopAtExit()
    {
        Engine* e = Get(false);
        if (!e) return;
        {
            std::lock_guard<std::mutex> guard(e->lock_);
            e->stopping_ = true;
            curl_multi_wakeup(e->multi_);
        }
        if (e->thread_.joinable()) e->thread_.join();
    }

    // A new job: it starts now unless its gate has as many running as it allows.
    void Begin(Job& job)
    {
        if (const DownloadGate* gate = job.transfer->gate.get()) {
            Slot& slot = slots_[gate];
            if (slot.running >= DownloadGate::kMaxLoadsInFlight) {
                if (slot.waiting.size() >= DownloadGate::kMaxLoadsWaiting) {
                    Fail(*job.transfer, INET_E_DOWNLOAD_FAILURE, "too many downloads waiting");
                    job.done();
                    return;
                }
                slot.waiting.push_back(std::move(job));
                return;
            }
            ++slot.running;
        }
        Start(job);
    }

    // A job counted among its gate's running ones.
    void Start(Job& job)
    {
        Transfer& t = *job.transfer;
        if (t.token.IsCancelled()) {
            Fail(t, E_ABORT, "cancelled");
            Finish(job);
            return;
        }
        std::string url = PrepareUrl(t);
        if (url.empty()) {
            Finish(job);
            return;
        }
        auto active = std::make_unique<Active>();
        active->job = std::move(job);
        if (!Configure(active->easy, *active->job.transfer, url) ||
            curl_multi_add_handle(multi_, active->easy.handle) != CURLM_OK) {
            if (active->easy.handle) {
                curl_easy_cleanup(active->easy.handle);
                Fail(t, E_OUTOFMEMORY, "cannot start the transfer");
            }
            Finish(active->job);
            return;
        }
        CURL* handle = active->easy.handle;
        active_[handle] = std::move(active);
    }

    // A running job has ended: the first of its gate's waiting ones takes its turn.
    void Finish(Job& job)
    {
        const DownloadGate* gate = job.transfer->gate.get();
        job.done();
        if (!gate) return;
        auto it = slots_.find(gate);
        if (it == slots_.end()) return;
        Slot& slot = it->second;
        if (!slot.waiting.empty()) {
            turns_.push_back(std::move(slot.waiting.front()));
            slot.waiting.pop_front();
        } else if (--slot.running == 0) {
            slots_.erase(it);
        }
    }

    // Starts the jobs whose turn came (a start that ends at once gives the next its turn);
    // true when any did.
    bool StartTurns()
    {
        const bool any = !turns_.empty();
        while (!turns_.empty()) {
            Job job = std::move(turns_.front());
            turns_.pop_front();
            Start(job);
        }
        return any;
    }

    // Waiting jobs whose owner cancelled them end now, without their turn.
    void DropCancelledWaiting()
    {
        for (auto& s : slots_) {
            std::deque<Job>& waiting = s.second.waiting;
            for (auto it = waiting.begin(); it != waiting.end();) {
                if (!it->transfer->token.IsCancelled()) {
                    ++it;
                    continue;
                }
                Job job = std::move(*it);
                it = waiting.erase(it);
                Fail(*job.transfer, E_ABORT, "cancelled");
                job.done();
            }
        }
    }

    void End(CURL* handle, CURLcode code)
    {
        auto it = active_.find(handle);
        if (it == active_.end()) return;
        std::unique_ptr<Active> a = std::move(it->second);
        active_.erase(it);
        curl_multi_remove_handle(multi_, handle);
        std::string next;
        const Hop hop = code == CURLE_OK ? NextHop(a->easy, &next) : Hop::None;
        if (hop == Hop::Follow) {
            Redirect(a->easy, next);
            if (curl_multi_add_handle(multi_, handle) == CURLM_OK) {
                active_[handle] = std::move(a);
                return;
            }
            code = CURLE_OUT_OF_MEMORY;
        }
        if (hop == Hop::Refused) {
            curl_easy_cleanup(handle);
            a->easy.handle = nullptr;
        } else {
            Complete(a->easy, code);
        }
        Finish(a->job);
    }

    void Run()
    {
        for (;;) {
            std::deque<Job> fresh;
            bool stopping;
            {
                std::lock_guard<std::mutex> guard(lock_);
                fresh.swap(incoming_);
                stopping = stopping_;
            }
            for (Job& job : fresh) {
                if (stopping) {
                    Fail(*job.transfer, E_ABORT, "downloads have stopped");
                    job.done();
                } else {
                    Begin(job);
                }
            }
            if (stopping) break;
            StartTurns();

            int running = 0;
            curl_multi_perform(multi_, &running);
            int left = 0;
            while (CURLMsg* msg = curl_multi_info_read(multi_, &left))
                if (msg->msg == CURLMSG_DONE) End(msg->easy_handle, msg->data.result);

            std::vector<CURL*> cancelled;
            for (auto& a : active_)
                if (a.second->job.transfer->token.IsCancelled()) cancelled.push_back(a.first);
            for (CURL* handle : cancelled) End(handle, CURLE_ABORTED_BY_CALLBACK);
            DropCancelledWaiting();
            // Transfers just started are performed before anything is waited for.
            if (!StartTurns()) curl_multi_poll(multi_, nullptr, 0, 1000, nullptr);
        }
        std::vector<CURL*> all;
        for (auto& a : active_) all.push_back(a.first);
        for (CURL* handle : all) End(handle, CURLE_ABORTED_BY_CALLBACK);
        std::deque<Job> late;
        late.swap(turns_);
        for (auto& s : slots_)
            for (Job& job : s.second.waiting) late.push_back(std::move(job));
        slots_.clear();
        {
            std::lock_guard<std::mutex> guard(lock_);
            stopped_ = true;
            for (Job& job : incoming_) late.push_back(std::move(job));
            incoming_.clear();
            curl_multi_cleanup(multi_);
            multi_ = nullptr;
        }
        for (Job& job : late) {
            Fail(*job.transfer, E_ABORT, "downloads have stopped");
            job.done();
        }
    }

    static Engine* instance_;

    std::mutex lock_;
    std::deque<Job> incoming_;
    bool stopping_ = false;
    bool stopped_ = false;
    CURLM* multi_ = nullptr;
    std::map<CURL*, std::unique_ptr<Active>> active_;  // the download thread's own, as are:
    std::map<const DownloadGate*, Slot> slots_;        // gates with jobs running
    std::deque<Job> turns_;                            // jobs whose turn has come
    std::thread thread_;
};

Engine* Engine::instance_ = nullptr;

}  // namespace

void StartTransfer(std::shared_ptr<Transfer> transfer, std::function<void()> done)
{
    Engine::Get(true)->Add(std::move(transfer), std::move(done));
}

void RunTransfer(Transfer& t)
{
    GlobalInit();
    if (t.token.IsCancelled()) {
        Fail(t, E_ABORT, "cancelled");
        return;
    }
    std::string url = PrepareUrl(t);
    if (url.empty()) return;
    Easy e;
    if (!Configure(e, t, url)) return;
    for (;;) {
        CURLcode code = curl_easy_perform(e.handle);
        std::string next;
        const Hop hop = code == CURLE_OK ? NextHop(e, &next) : Hop::None;
        if (hop == Hop::Follow) {
            Redirect(e, next);
            continue;
        }
        if (hop == Hop::Refused) {
            curl_easy_cleanup(e.handle);
            return;
        }
        Complete(e, code);
        return;
    }
}

void WakeTransfers()
{
    if (Engine* e = Engine::Get(false)) e->Wake();
}

}  // namespace detail
}  // namespace zvnet
