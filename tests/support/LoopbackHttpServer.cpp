/*
 * Runs a one-thread HTTP server on the loopback address. The constructor binds to a kernel-chosen
 * port and starts serve(), which polls for connections and hands each one in turn to answer().
 * answer() reads one request, records it under requestMutex, asks the handler for a reply and
 * writes it, shaped by the reply's length, stall and location options. The destructor sets
 * stopping, which both loops check.
 */
#include "LoopbackHttpServer.h"

#include <arpa/inet.h>
#include <netinet/in.h>
#include <poll.h>
#include <sys/socket.h>
#include <unistd.h>

#include <chrono>
#include <cstring>
#include <stdexcept>

namespace zlvr::test {

namespace {

// Caps both the header read and the declared body length; larger requests are dropped without a
// reply.
constexpr size_t kMaxRequestBytes = 64 * 1024;
constexpr int kPollMs = 50;

// Loops because send may write only part; MSG_NOSIGNAL turns a closed peer into a false return
// rather than a SIGPIPE.
bool sendAll(int socket, const char* data, size_t size) {
    while (size > 0) {
        const ssize_t sent = ::send(socket, data, size, MSG_NOSIGNAL);
        if (sent <= 0) return false;
        data += sent;
        size -= static_cast<size_t>(sent);
    }
    return true;
}

const char* reasonFor(int status) {
    switch (status) {
    case 200: return "OK";
    case 302: return "Found";
    case 404: return "Not Found";
    case 500: return "Internal Server Error";
    default: return "Status";
    }
}

} // namespace

LoopbackHttpServer::LoopbackHttpServer(Handler handler) : handler(std::move(handler)) {
    listenSocket = ::socket(AF_INET, SOCK_STREAM | SOCK_CLOEXEC, 0);
    if (listenSocket < 0) throw std::runtime_error("socket");
    sockaddr_in address{};
    address.sin_family = AF_INET;
    address.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
    // Port 0 lets the kernel choose a free port, which getsockname reads back below.
    address.sin_port = 0;
    socklen_t length = sizeof(address);
    if (::bind(listenSocket, reinterpret_cast<sockaddr*>(&address), sizeof(address)) != 0 ||
        ::listen(listenSocket, 8) != 0 ||
        ::getsockname(listenSocket, reinterpret_cast<sockaddr*>(&address), &length) != 0) {
        ::close(listenSocket);
        throw std::runtime_error("bind/listen");
    }
    listenPort = ntohs(address.sin_port);
    // Started only after the port is known, so port() is valid as soon as the constructor returns.
    thread = std::thread(&LoopbackHttpServer::serve, this);
}

LoopbackHttpServer::~LoopbackHttpServer() {
    stopping = true;
    // Joining before the close keeps serve() from polling a closed descriptor.
    if (thread.joinable()) thread.join();
    ::close(listenSocket);
}

std::string LoopbackHttpServer::baseUrl() const { return "http://127.0.0.1:" + std::to_string(listenPort); }

std::vector<HttpRequest> LoopbackHttpServer::requests() const {
    std::lock_guard lock(requestMutex);
    return received;
}

void LoopbackHttpServer::serve() {
    while (!stopping) {
        pollfd waiting{listenSocket, POLLIN, 0};
        if (::poll(&waiting, 1, kPollMs) <= 0) continue;
        const int client = ::accept4(listenSocket, nullptr, nullptr, SOCK_CLOEXEC);
        if (client < 0) continue;
        // Five-second timeouts make a silent or non-reading client end recv or send with an error
        // instead of blocking the loop.
        timeval timeout{5, 0};
        ::setsockopt(client, SOL_SOCKET, SO_RCVTIMEO, &timeout, sizeof(timeout));
        ::setsockopt(client, SOL_SOCKET, SO_SNDTIMEO, &timeout, sizeof(timeout));
        answer(client);
        ::close(client);
    }
}

void LoopbackHttpServer::answer(int client) {
    std::string data;
    char buffer[4096];
    size_t headerEnd = std::string::npos;
    while ((headerEnd = data.find("\r\n\r\n")) == std::string::npos) {
        if (stopping || data.size() > kMaxRequestBytes) return;
        const ssize_t got = ::recv(client, buffer, sizeof(buffer), 0);
        if (got <= 0) return;
        data.append(buffer, static_cast<size_t>(got));
    }
    HttpRequest request;
    const std::string head = data.substr(0, headerEnd);
    const size_t lineEnd = head.find("\r\n");
    const std::string requestLine = head.substr(0, lineEnd);
    const size_t space1 = requestLine.find(' ');
    const size_t space2 = requestLine.find(' ', space1 + 1);
    // A request line without two spaces gets no reply and is not recorded.
    if (space1 == std::string::npos || space2 == std::string::npos) return;
    request.method = requestLine.substr(0, space1);
    request.path = requestLine.substr(space1 + 1, space2 - space1 - 1);
    request.headers = lineEnd == std::string::npos ? std::string() : head.substr(lineEnd + 2);

    size_t contentLength = 0;
    std::string lowerHeaders = request.headers;
    for (char& c : lowerHeaders) c = static_cast<char>(std::tolower(static_cast<unsigned char>(c)));
    // Searched in a lower-cased copy so any header case matches; 15 is the length of
    // "content-length:".
    if (const size_t at = lowerHeaders.find("content-length:"); at != std::string::npos)
        contentLength = std::strtoul(lowerHeaders.c_str() + at + 15, nullptr, 10);
    if (contentLength > kMaxRequestBytes) return;
    request.body = data.substr(headerEnd + 4);
    // The body starts with whatever followed the blank line, and may end longer than
    // contentLength.
    while (request.body.size() < contentLength) {
        const ssize_t got = ::recv(client, buffer, sizeof(buffer), 0);
        if (got <= 0) return;
        request.body.append(buffer, static_cast<size_t>(got));
    }
    {
        std::lock_guard lock(requestMutex);
        received.push_back(request);
    }

    const HttpReply reply = handler(request);
    std::string out = "HTTP/1.1 " + std::to_string(reply.status) + " " + reasonFor(reply.status) + "\r\n";
    out += "Content-Type: " + reply.contentType + "\r\nConnection: close\r\n";
    if (!reply.closeDelimited)
        out += "Content-Length: " + std::to_string(reply.announcedLength.value_or(reply.body.size())) + "\r\n";
    if (!reply.location.empty()) out += "Location: " + reply.location + "\r\n";
    out += "\r\n";
    // Example: a 10-byte body with stallAfter 4 sends 4 bytes while Content-Length still says 10.
    const size_t sendBytes = std::min(reply.body.size(), reply.stallAfter.value_or(reply.body.size()));
    out.append(reply.body, 0, sendBytes);
    if (!sendAll(client, out.data(), out.size())) return;

    if (reply.stallAfter) {
        // Hold the line open without sending, until the client gives up.
        const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(10);
        while (!stopping && std::chrono::steady_clock::now() < deadline) {
            pollfd waiting{client, POLLIN, 0};
            if (::poll(&waiting, 1, kPollMs) > 0) {
                // A read of zero or less means the client closed or failed, which ends the wait
                // early.
                if (::recv(client, buffer, sizeof(buffer), 0) <= 0) break;
            }
        }
    }
    ::shutdown(client, SHUT_WR);
}

} // namespace zlvr::test
