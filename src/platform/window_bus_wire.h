// Internal to the window bus: the endpoint files, the descriptor of a window
// and the frames that travel over an endpoint's socket.
//
// A window is two files in busDirectory():
//   <id>.sock  a listening Unix stream socket;
//   <id>.win   its descriptor (pid and start time of the owner, registration
//              time, title, class, children), replaced atomically on change.
// A sender keeps one connection per window and writes frames on it in order;
// the receiver reads each connection in order, so messages from one sender
// to one window arrive in the order they were sent.
#pragma once

#include <cstdint>
#include <string>
#include <sys/socket.h>
#include <sys/un.h>
#include <vector>

#include "platform/window_bus.h"

namespace velloran::platform::bus_detail {

struct Descriptor {
    long pid = 0;
    unsigned long long startTime = 0;  // of the owner process, against pid reuse
    unsigned long long created = 0;    // ns since the epoch
    std::string title;
    std::string className;
    std::vector<ChildWindow> children;
};

std::string encodeDescriptor(const Descriptor& d);
bool decodeDescriptor(const std::string& text, Descriptor& d);

// The start time of a process (clock ticks since boot), 0 when it is not
// running (a zombie counts as ended).
unsigned long long processStartTime(long pid);
bool ownerAlive(const Descriptor& d);

// Ids are made of letters, digits and '-' only (they become file names).
bool validId(const std::string& id);
std::string newWindowId();
std::string descriptorPath(const std::string& folder, const std::string& id);
std::string socketPath(const std::string& folder, const std::string& id);

// A Unix socket address for `path`. Paths longer than sun_path are reached
// through /proc/self/fd/<dirFd>/<name>; *dirFd must then stay open until the
// bind or connect is done (closeAddress closes it).
bool makeAddress(const std::string& path, sockaddr_un& address, socklen_t& length, int* dirFd);
void closeAddress(int dirFd);

enum FrameType : uint32_t { kPost = 1, kSend = 2, kReply = 3 };

constexpr uint32_t kFrameMagic = 0x31424C56;  // "VLB1"
constexpr size_t kHeaderSize = 56;
// Larger payloads are refused; the biggest record the program sends is a
// few kilobytes.
constexpr uint32_t kMaxPayload = 16u << 20;

struct FrameHeader {
    uint32_t type = 0;
    uint32_t msg = 0;
    int32_t child = -1;
    uint64_t wParam = 0;
    int64_t lParam = 0;
    uint64_t copyDataId = 0;
    uint64_t seq = 0;
    uint32_t dataLength = 0;
};

void encodeHeader(const FrameHeader& h, uint8_t out[kHeaderSize]);
// False when the bytes are no frame header of ours (or announce too much data).
bool decodeHeader(const uint8_t in[kHeaderSize], FrameHeader& h);

}  // namespace velloran::platform::bus_detail
