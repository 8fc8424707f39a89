/*
 * Runs the canned-answer HTTP server. The constructor binds a loopback listener on a port the
 * system picks and starts a thread that polls it every 50 ms, accepting and answering one client
 * at a time until the destructor sets stopping_ and joins the thread. Each request is read up to
 * its blank line, and its path, taken from the request line without the query, is looked up in
 * answers_ under mutex_; unknown paths get a 404. A silent answer keeps the socket open until the
 * server is destroyed.
 */
#include "shell/support/http_server.h"

#include <arpa/inet.h>
#include <netinet/in.h>
#include <poll.h>
#include <sys/socket.h>
#include <unistd.h>

#include <cstring>
#include <stdexcept>

namespace velloran::testing {

namespace {

// Loops because send may send only part of the data; MSG_NOSIGNAL makes a vanished client show up
// as an error instead of raising SIGPIPE in the test process.
void sendAll(int fd, const std::string& data) {
    size_t sent = 0;
    while (sent < data.size()) {
        ssize_t n = ::send(fd, data.data() + sent, data.size() - sent, MSG_NOSIGNAL);
        if (n <= 0) return;  // the client went away (a size cap ends the transfer early)
        sent += size_t(n);
    }
}

// Gives the reason phrase for the status line; any code not listed gets "Status".
const char* reasonOf(int status) {
    switch (status) {
        case 200:
            return "OK";
        case 301:
            return "Moved Permanently";
        case 302:
            return "Found";
        case 404:
            return "Not Found";
        default:
            return "Status";
    }
}

}  // namespace

HttpServer::HttpServer() {
    listener_ = ::socket(AF_INET, SOCK_STREAM | SOCK_CLOEXEC, 0);
    sockaddr_in address{};
    address.sin_family = AF_INET;
    address.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
    // Port 0 lets the system pick a free port, which getsockname then reads back into port_.
    address.sin_port = 0;
    if (listener_ < 0 || ::bind(listener_, reinterpret_cast<sockaddr*>(&address), sizeof address) ||
        ::listen(listener_, 16))
        throw std::runtime_error("test HTTP server cannot listen");
    socklen_t length = sizeof address;
    ::getsockname(listener_, reinterpret_cast<sockaddr*>(&address), &length);
    port_ = ntohs(address.sin_port);
    thread_ = std::thread([this] { serve(); });
}

HttpServer::~HttpServer() {
    // The thread notices stopping_ within one 50 ms poll; it is joined before the sockets are
    // closed, so it is no longer using them.
    stopping_ = true;
    thread_.join();
    ::close(listener_);
    for (int fd : silentClients_) ::close(fd);
}

void HttpServer::answer(const std::string& path, HttpAnswer answer) {
    std::lock_guard lock(mutex_);
    answers_[path] = std::move(answer);
}

std::string HttpServer::url(const std::string& path) const {
    return "http://127.0.0.1:" + std::to_string(port_) + path;
}

void HttpServer::serve() {
    while (!stopping_) {
        pollfd p{listener_, POLLIN, 0};
        // The 50 ms timeout makes the loop check stopping_ again even when no client connects.
        if (::poll(&p, 1, 50) <= 0) continue;
        int client = ::accept4(listener_, nullptr, nullptr, SOCK_CLOEXEC);
        if (client >= 0) handle(client);
    }
}

void HttpServer::handle(int client) {
    std::string request;
    char buffer[4096];
    // Reads until the end of the headers, capped at 64 KiB. A 5 s silence or a closed connection
    // ends the read with whatever has arrived, and any request body is ignored.
    while (request.find("\r\n\r\n") == std::string::npos && request.size() < 65536) {
        pollfd p{client, POLLIN, 0};
        if (::poll(&p, 1, 5000) <= 0) break;
        ssize_t n = ::recv(client, buffer, sizeof buffer, 0);
        if (n <= 0) break;
        request.append(buffer, size_t(n));
    }
    // Every accepted connection counts, including those answered 404 or held silent.
    ++requests_;
    std::string path;
    // Takes the path from the request line, then drops the query: "GET /a.pls?x=1 HTTP/1.0" gives
    // "/a.pls". A request with no space leaves the path empty, which gets the 404.
    if (size_t a = request.find(' '); a != std::string::npos) {
        size_t b = request.find(' ', a + 1);
        path = request.substr(a + 1, b == std::string::npos ? std::string::npos : b - a - 1);
        path = path.substr(0, path.find('?'));
    }
    HttpAnswer answer = HttpAnswer::withStatus(404);
    answer.body = "not here\n";
    {
        std::lock_guard lock(mutex_);
        // Copies the answer under the lock, so the test thread can call answer() while requests
        // are being served.
        if (auto it = answers_.find(path); it != answers_.end()) answer = it->second;
    }
    if (answer.silent) {
        // silentClients_ is touched only by this thread and by the destructor after the join.
        silentClients_.push_back(client);  // held open until the server ends
        return;
    }
    // Every answer, error pages included, carries Content-Type audio/x-scpls.
    std::string head = "HTTP/1.0 " + std::to_string(answer.status) + " " + reasonOf(answer.status) +
                       "\r\nContent-Type: audio/x-scpls\r\n";
    if (answer.sendLength) head += "Content-Length: " + std::to_string(answer.body.size()) + "\r\n";
    for (const auto& h : answer.headers) head += h + "\r\n";
    // With Connection: close and, when sendLength is false, no length header, shutting down the
    // write side is what tells the client the body has ended.
    head += "Connection: close\r\n\r\n";
    sendAll(client, head);
    sendAll(client, answer.body);
    ::shutdown(client, SHUT_WR);
    ::close(client);
}

}  // namespace velloran::testing
