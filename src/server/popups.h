// Error pop-up windows of the kinds that the control panel's pop-up closer
// knows. Each one lives on its own thread until it receives WM_CLOSE or
// WM_QUIT (or the server ends), and logs how it was closed.
#pragma once

#include <atomic>
#include <string>
#include <thread>
#include <vector>

namespace velloran::server {

class Popups {
  public:
    ~Popups();  // closes what is still open
    // kind: "static", "foreground", "exe" or "richedit". False when the
    // window cannot be registered.
    bool open(const std::string& kind);
    void closeAll();
    // Waits until every pop-up was closed by someone else.
    void waitAllClosed();

  private:
    std::atomic<bool> stopping_{false};
    std::vector<std::thread> threads_;
};

}  // namespace velloran::server
