#pragma once
// A small HTTP/1.1 server on 127.0.0.1 for tests: plain sockets and one
// thread, one connection at a time, every connection closed after its reply.
// Bounded: requests over 64 KiB are dropped, reads give up after 5 s, a
// stalled reply waits at most 10 s, and the destructor stops everything
// within about 50 ms.

#include <atomic>
#include <cstdint>
#include <functional>
#include <mutex>
#include <optional>
#include <string>
#include <thread>
#include <vector>

namespace zlvr::test {

struct HttpRequest {
    std::string method;
    std::string path;
    std::string headers; // raw header lines
    std::string body;
};

struct HttpReply {
    int status = 200;
    std::string body;
    std::string contentType = "application/json";
    // Content-Length to announce; the body's size when not set.
    std::optional<uint64_t> announcedLength;
    // No Content-Length at all: the body ends when the connection closes.
    bool closeDelimited = false;
    // After this many body bytes the server stops sending and holds the
    // connection open until the client leaves (or 10 s pass), then closes.
    std::optional<size_t> stallAfter;
    std::string location; // sent as a Location header when not empty
};

class LoopbackHttpServer {
public:
    using Handler = std::function<HttpReply(const HttpRequest&)>;

    explicit LoopbackHttpServer(Handler handler);
    ~LoopbackHttpServer();
    LoopbackHttpServer(const LoopbackHttpServer&) = delete;
    LoopbackHttpServer& operator=(const LoopbackHttpServer&) = delete;

    int port() const { return listenPort; }
    // "http://127.0.0.1:PORT"
    std::string baseUrl() const;
    std::vector<HttpRequest> requests() const;

private:
    void serve();
    void answer(int client);

    Handler handler;
    int listenSocket = -1;
    int listenPort = 0;
    std::atomic<bool> stopping{false};
    mutable std::mutex requestMutex;
    std::vector<HttpRequest> received;
    std::thread thread;
};

} // namespace zlvr::test
