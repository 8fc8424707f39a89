// The part of the folder change watcher that the scan jobs and the page's
// commands drive: they stop it around every write of the working copy and
// hand it the folders they share.
#pragma once

#include <string>

namespace velloran::catalogue::scan {

class WatcherControl {
  public:
    virtual ~WatcherControl() = default;
    virtual void stop() = 0;
    virtual void start() = 0;
    virtual bool addFolder(const std::string& path) = 0;
    virtual void removeFolder(const std::string& path) = 0;
    virtual void clear() = 0;
};

// For callers without a watcher (the headless commands).
class NoWatcher final : public WatcherControl {
  public:
    void stop() override {}
    void start() override {}
    bool addFolder(const std::string&) override { return false; }
    void removeFolder(const std::string&) override {}
    void clear() override {}
};

}  // namespace velloran::catalogue::scan
