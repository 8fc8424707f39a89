// What the media server tells the control panel about the network: servers
// found and gone (codes 66 and 88) and client transfers (code 320). The
// reports are sent from a thread of their own, so that a panel that is slow
// to answer (or not there) never holds up the network.
#pragma once

#include <condition_variable>
#include <cstdint>
#include <deque>
#include <functional>
#include <mutex>
#include <string>
#include <thread>
#include <vector>

namespace velloran::server {

class NetworkReports {
  public:
    virtual ~NetworkReports() = default;
    virtual void serverFound(const std::string& address, const std::string& name) = 0;
    virtual void serverGone(const std::string& address, const std::string& name) = 0;
    // state 1 while the transfer runs, 0 when it ended or the client went away.
    virtual void transfer(const std::string& address, const std::string& file, uint64_t size,
                          uint64_t position, uint32_t state) = 0;
};

// Queues each report and sends it on a worker thread through `send` (code,
// payload, a line for the log).
class QueuedReports : public NetworkReports {
  public:
    using Send = std::function<void(uint64_t code, const std::vector<uint8_t>& payload,
                                    const std::string& what)>;
    explicit QueuedReports(Send send);
    ~QueuedReports() override;  // sends what is queued, then ends the worker

    void serverFound(const std::string& address, const std::string& name) override;
    void serverGone(const std::string& address, const std::string& name) override;
    void transfer(const std::string& address, const std::string& file, uint64_t size,
                  uint64_t position, uint32_t state) override;

  private:
    struct Report {
        uint64_t code;
        std::vector<uint8_t> payload;
        std::string what;
    };
    void push(Report report);
    void run();

    Send send_;
    std::mutex mutex_;
    std::condition_variable wake_;
    std::deque<Report> queue_;
    bool stopping_ = false;
    std::thread worker_;
};

}  // namespace velloran::server
