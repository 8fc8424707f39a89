// A small HTTP/1.0 server on 127.0.0.1 for the download tests: each path has
// a canned answer (status, body, extra headers), or never answers at all.
// It runs on its own thread until destroyed.
#pragma once

#include <atomic>
#include <map>
#include <mutex>
#include <string>
#include <thread>
#include <vector>

namespace velloran::testing {

struct HttpAnswer {
    int status = 200;
    std::string body;
    std::vector<std::string> headers;  // "Location: ...", ...
    bool sendLength = true;            // false: the body runs to the close
    bool silent = false;               // accept, read the request, never answer

    static HttpAnswer ok(std::string body, bool sendLength = true) {
        HttpAnswer a;
        a.body = std::move(body);
        a.sendLength = sendLength;
        return a;
    }
    static HttpAnswer withStatus(int code, std::vector<std::string> headers = {}) {
        HttpAnswer a;
        a.status = code;
        a.headers = std::move(headers);
        return a;
    }
    static HttpAnswer never() {
        HttpAnswer a;
        a.silent = true;
        return a;
    }
};

class HttpServer {
  public:
    HttpServer();
    ~HttpServer();
    HttpServer(const HttpServer&) = delete;
    HttpServer& operator=(const HttpServer&) = delete;

    void answer(const std::string& path, HttpAnswer answer);
    // "http://127.0.0.1:PORT" + path
    std::string url(const std::string& path) const;
    int requests() const { return requests_; }

  private:
    void serve();
    void handle(int client);

    int listener_ = -1;
    int port_ = 0;
    std::atomic<bool> stopping_{false};
    std::atomic<int> requests_{0};
    std::mutex mutex_;
    std::map<std::string, HttpAnswer> answers_;
    std::vector<int> silentClients_;
    std::thread thread_;
};

}  // namespace velloran::testing
