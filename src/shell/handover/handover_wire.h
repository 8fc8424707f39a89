// The messages of a catalogue command handed over from velloran-cli to the
// running control panel, as the bytes of WM_COPYDATA payloads:
//
//   client -> panel  kCopyDataCatalogueRequest  the request, the job's id, the
//                                               title of the client's window,
//                                               its program folder, a deadline
//                    kCopyDataCatalogueCancel   the job's id (Ctrl-C)
//   panel -> client  kCopyDataJobProgress       the running counts
//                    kCopyDataJobStatus         a status line
//                    kCopyDataJobOutcome        what the request came to
//
// Every number is little-endian; a text is its length (u32) and its bytes.
// Decoding refuses any payload that is short, long or out of range.
#pragma once

#include "catalogue/page/catalogue_request.h"
#include "catalogue/scan/scan_observer.h"

#include <cstdint>
#include <optional>
#include <string>
#include <vector>

namespace velloran::shell::handover {

// dwData of the payloads: "VC" and a number, far from the server's reports.
inline constexpr uint64_t kCopyDataCatalogueRequest = 0x56430001;
inline constexpr uint64_t kCopyDataCatalogueCancel = 0x56430002;
inline constexpr uint64_t kCopyDataJobProgress = 0x56430011;
inline constexpr uint64_t kCopyDataJobStatus = 0x56430012;
inline constexpr uint64_t kCopyDataJobOutcome = 0x56430013;

bool isHandoverMessage(uint64_t copyDataId);

// The panel's answer to a request.
enum RequestAnswer : int64_t {
    kAccepted = 1,  // queued; progress and outcome follow
    kOtherProgramFolder = 0,
    kMalformed = -1,
    kExpired = -2,          // its deadline had passed: the client gave up
    kNoCataloguePage = -3,  // this panel runs no Shared Folder page
};

// The client's window class; its title names the job.
inline constexpr char kClientWindowClass[] = "VelloranCliJob";

struct RequestMessage {
    std::string jobId;
    std::string replyTitle;     // the client's window
    std::string programFolder;  // real path of the client's program folder
    uint64_t deadlineMs = 0;    // ms since the epoch; later answers are refused
    catalogue::page::CatalogueRequest request;
};

std::vector<uint8_t> encodeRequest(const RequestMessage& message);
std::optional<RequestMessage> decodeRequest(const uint8_t* data, size_t size);

// Cancel and status carry a job id and a text; progress a job id and counts.
std::vector<uint8_t> encodeText(const std::string& jobId, const std::string& text);
std::optional<std::pair<std::string, std::string>> decodeText(const uint8_t* data, size_t size);

std::vector<uint8_t> encodeProgress(const std::string& jobId,
                                    const catalogue::scan::ScanProgress& progress);
std::optional<std::pair<std::string, catalogue::scan::ScanProgress>> decodeProgress(
    const uint8_t* data, size_t size);

std::vector<uint8_t> encodeOutcome(const std::string& jobId,
                                   const catalogue::page::CatalogueOutcome& outcome);
std::optional<std::pair<std::string, catalogue::page::CatalogueOutcome>> decodeOutcome(
    const uint8_t* data, size_t size);

}  // namespace velloran::shell::handover
