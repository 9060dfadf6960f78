// A small HTTP/1.1 server on 127.0.0.1 for download tests. It listens on a free port,
// answers each connection with one response from its table and closes it. A response may
// be held back until the test lets it go (whole, or after its head and a first part of its
// body), so that a test can act while a download waits, or sent after a delay, so that
// downloads end in an order of the server's choosing.
#pragma once

#include <arpa/inet.h>
#include <netinet/in.h>
#include <poll.h>
#include <sys/socket.h>
#include <unistd.h>

#include <algorithm>
#include <atomic>
#include <chrono>
#include <condition_variable>
#include <cstdint>
#include <cstdlib>
#include <map>
#include <mutex>
#include <string>
#include <thread>
#include <vector>

namespace nettest {

class HttpTestServer {
public:
    struct Response {
        int status = 200;
        std::string body;
        std::string extraHeaders;  // "Name: value\r\n" lines
        bool hold = false;         // answered only after Release()
        int delayMs = 0;           // real time the server waits before it answers
        size_t padding = 0;        // bytes of 'x' after the body, made as they are sent
        size_t firstPart = 0;      // held: the head and this much of the body go before Release()
        bool noLength = false;     // no Content-Length: the body ends when the connection does
        int trickleMs = 0;         // after the body, one byte of 'x' every trickleMs, without end
        // A slow site for a while: the body's bytes (over and over) go without a length, this
        // many a second of real time, for trickleForMs; then the connection closes.
        int trickleForMs = 0;
        int tricklePerSecond = 3;
    };

    HttpTestServer()
    {
        listener_ = socket(AF_INET, SOCK_STREAM, 0);
        int one = 1;
        setsockopt(listener_, SOL_SOCKET, SO_REUSEADDR, &one, sizeof(one));
        sockaddr_in addr{};
        addr.sin_family = AF_INET;
        addr.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
        addr.sin_port = 0;
        bind(listener_, reinterpret_cast<sockaddr*>(&addr), sizeof(addr));
        listen(listener_, 128);
        socklen_t len = sizeof(addr);
        getsockname(listener_, reinterpret_cast<sockaddr*>(&addr), &len);
        port_ = ntohs(addr.sin_port);
        if (pipe(stopPipe_) != 0) stopPipe_[0] = stopPipe_[1] = -1;
        acceptor_ = std::thread([this] { AcceptLoop(); });
    }

    ~HttpTestServer()
    {
        {
            std::lock_guard<std::mutex> guard(lock_);
            stopping_ = true;
        }
        changed_.notify_all();
        if (stopPipe_[1] >= 0) {
            char c = 0;
            (void)!write(stopPipe_[1], &c, 1);
        }
        acceptor_.join();
        for (std::thread& t : workers_) t.join();
        close(listener_);
        if (stopPipe_[0] >= 0) close(stopPipe_[0]);
        if (stopPipe_[1] >= 0) close(stopPipe_[1]);
    }

    uint16_t Port() const { return port_; }
    std::string Url(const std::string& path) const { return "http://127.0.0.1:" + std::to_string(port_) + path; }

    void Set(const std::string& path, Response response)
    {
        std::lock_guard<std::mutex> guard(lock_);
        table_[path] = std::move(response);
    }

    // Lets every held response go, now and from now on.
    void Release()
    {
        {
            std::lock_guard<std::mutex> guard(lock_);
            released_ = true;
        }
        changed_.notify_all();
    }

    // Waits until the server has read count requests in all (a safety limit of 10 s of
    // real time only keeps a broken test from hanging).
    bool WaitForRequests(size_t count)
    {
        std::unique_lock<std::mutex> guard(lock_);
        return changed_.wait_for(guard, std::chrono::seconds(10), [&] { return requests_.size() >= count; });
    }

    // Bytes of responses sent so far, heads included.
    size_t BytesSent() const { return sent_.load(); }

    std::vector<std::string> Requests() const
    {
        std::lock_guard<std::mutex> guard(lock_);
        return requests_;
    }

    // Each request's method, path (with its query) and body, and when it was read (seconds
    // of real time since the server started).
    struct Seen {
        std::string method, path, body;
        double at = 0;
    };
    std::vector<Seen> SeenRequests() const
    {
        std::lock_guard<std::mutex> guard(lock_);
        return seen_;
    }

private:
    void Trickle(int client, const Response& response)
    {
        const std::string head = "HTTP/1.1 " + std::to_string(response.status) + " OK\r\nConnection: close\r\n" +
                                 response.extraHeaders + "\r\n";
        bool open = send(client, head.data(), head.size(), MSG_NOSIGNAL) == static_cast<ssize_t>(head.size());
        const auto step = std::chrono::milliseconds(1000 / std::max(1, response.tricklePerSecond));
        const auto end = std::chrono::steady_clock::now() + std::chrono::milliseconds(response.trickleForMs);
        for (size_t i = 0; open && std::chrono::steady_clock::now() < end; ++i) {
            {
                std::unique_lock<std::mutex> guard(lock_);
                if (changed_.wait_for(guard, step, [&] { return stopping_; })) break;
            }
            const char c = response.body.empty() ? 'x' : response.body[i % response.body.size()];
            open = send(client, &c, 1, MSG_NOSIGNAL) == 1;
        }
        shutdown(client, SHUT_RDWR);
        close(client);
    }

    void AcceptLoop()
    {
        for (;;) {
            pollfd fds[2] = {{listener_, POLLIN, 0}, {stopPipe_[0], POLLIN, 0}};
            if (poll(fds, 2, -1) < 0) continue;
            if (fds[1].revents) return;
            if (!(fds[0].revents & POLLIN)) continue;
            int client = accept(listener_, nullptr, nullptr);
            if (client < 0) continue;
            std::lock_guard<std::mutex> guard(lock_);
            workers_.emplace_back([this, client] { Serve(client); });
        }
    }

    void Serve(int client)
    {
        std::string request;
        char buf[4096];
        while (request.find("\r\n\r\n") == std::string::npos && request.size() < 65536) {
            ssize_t n = recv(client, buf, sizeof(buf), 0);
            if (n <= 0) break;
            request.append(buf, static_cast<size_t>(n));
        }
        std::string path;
        size_t sp1 = request.find(' ');
        size_t sp2 = sp1 == std::string::npos ? sp1 : request.find(' ', sp1 + 1);
        if (sp2 != std::string::npos) path = request.substr(sp1 + 1, sp2 - sp1 - 1);
        // A body as long as its Content-Length says.
        size_t headEnd = request.find("\r\n\r\n");
        size_t length = 0;
        size_t field = request.find("\r\nContent-Length: ");
        if (field != std::string::npos && field < headEnd) length = std::strtoul(request.c_str() + field + 18, nullptr, 10);
        while (headEnd != std::string::npos && request.size() < headEnd + 4 + length && length < 65536) {
            ssize_t n = recv(client, buf, sizeof(buf), 0);
            if (n <= 0) break;
            request.append(buf, static_cast<size_t>(n));
        }
        std::string body = headEnd == std::string::npos ? std::string() : request.substr(headEnd + 4, length);

        Response response;
        {
            std::unique_lock<std::mutex> guard(lock_);
            requests_.push_back(path);
            const std::chrono::duration<double> since = std::chrono::steady_clock::now() - started_;
            seen_.push_back({request.substr(0, sp1 == std::string::npos ? 0 : sp1), path, body, since.count()});
            changed_.notify_all();
            // The path with its query, else without it.
            auto it = table_.find(path);
            if (it == table_.end()) it = table_.find(path.substr(0, path.find('?')));
            if (it == table_.end()) {
                response.status = 404;
                response.body = "not found";
            } else {
                response = it->second;
            }
            if (response.hold && !response.firstPart) changed_.wait(guard, [&] { return released_ || stopping_; });
        }
        if (response.delayMs > 0) std::this_thread::sleep_for(std::chrono::milliseconds(response.delayMs));
        if (response.trickleForMs > 0) {
            Trickle(client, response);
            return;
        }
        std::string reason = response.status == 200 ? "OK" : "Status";
        std::string head = "HTTP/1.1 " + std::to_string(response.status) + " " + reason + "\r\n" +
                           (response.noLength ? std::string()
                                              : "Content-Length: " +
                                                    std::to_string(response.body.size() + response.padding) + "\r\n") +
                           "Connection: close\r\n" + response.extraHeaders + "\r\n";
        std::string out = head + response.body;
        size_t sent = 0;
        const size_t first = response.hold ? head.size() + std::min(response.firstPart, response.body.size()) : 0;
        while (sent < first) {
            ssize_t n = send(client, out.data() + sent, first - sent, MSG_NOSIGNAL);
            if (n <= 0) break;
            sent += static_cast<size_t>(n);
        }
        if (response.hold && response.firstPart) {
            std::unique_lock<std::mutex> guard(lock_);
            changed_.wait(guard, [&] { return released_ || stopping_; });
        }
        while (sent < out.size()) {
            ssize_t n = send(client, out.data() + sent, out.size() - sent, MSG_NOSIGNAL);
            if (n <= 0) break;
            sent += static_cast<size_t>(n);
        }
        sent_ += sent;
        const std::string pad(65536, 'x');
        for (size_t left = sent == out.size() ? response.padding : 0; left > 0;) {
            ssize_t n = send(client, pad.data(), std::min(left, pad.size()), MSG_NOSIGNAL);
            if (n <= 0) break;
            left -= static_cast<size_t>(n);
            sent_ += static_cast<size_t>(n);
        }
        // Until the client goes or the server stops.
        while (response.trickleMs > 0 && sent == out.size()) {
            {
                std::unique_lock<std::mutex> guard(lock_);
                if (changed_.wait_for(guard, std::chrono::milliseconds(response.trickleMs), [&] { return stopping_; }))
                    break;
            }
            if (send(client, "x", 1, MSG_NOSIGNAL) != 1) break;
        }
        shutdown(client, SHUT_WR);
        while (recv(client, buf, sizeof(buf), 0) > 0) {
        }
        close(client);
    }

    int listener_ = -1;
    int stopPipe_[2] = {-1, -1};
    uint16_t port_ = 0;
    mutable std::mutex lock_;
    std::condition_variable changed_;
    std::map<std::string, Response> table_;
    std::vector<std::string> requests_;
    std::vector<Seen> seen_;
    const std::chrono::steady_clock::time_point started_ = std::chrono::steady_clock::now();
    bool released_ = false;
    bool stopping_ = false;
    std::atomic<size_t> sent_{0};
    std::thread acceptor_;
    std::vector<std::thread> workers_;
};

// A port on 127.0.0.1 where nothing listens: bound for a moment, then closed.
inline uint16_t RefusingPort()
{
    int s = socket(AF_INET, SOCK_STREAM, 0);
    sockaddr_in addr{};
    addr.sin_family = AF_INET;
    addr.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
    bind(s, reinterpret_cast<sockaddr*>(&addr), sizeof(addr));
    socklen_t len = sizeof(addr);
    getsockname(s, reinterpret_cast<sockaddr*>(&addr), &len);
    close(s);
    return ntohs(addr.sin_port);
}

}  // namespace nettest
