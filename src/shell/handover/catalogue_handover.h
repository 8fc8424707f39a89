// The running control panel's side of a catalogue command handed over by
// velloran-cli: the main window receives the request (WM_COPYDATA), and this
// runs the requests one at a time through the panel's catalogue runner (the
// Shared Folder page's core on the desktop, the catalogue keeper in `serve`),
// so that the page shows each job as one of its own. The job's progress and
// its outcome go back to the client's window from a sender thread of their
// own: neither the window's thread nor the job ever waits on the client.
#pragma once

#include "catalogue/page/catalogue_request.h"

#include <cstdint>
#include <memory>
#include <string>

namespace velloran::shell::handover {

class CatalogueHandover {
  public:
    // `programFolder`: the panel's program folder ("" = the current
    // directory); requests from another program folder are declined.
    explicit CatalogueHandover(std::string programFolder = {});
    // Cancels the queued requests (their clients are told) and the running
    // one, and ends the sender after it has delivered what is queued (each
    // delivery waits at most a few seconds).
    ~CatalogueHandover();
    CatalogueHandover(const CatalogueHandover&) = delete;
    CatalogueHandover& operator=(const CatalogueHandover&) = delete;

    // What runs the requests; null = none (requests are declined). Called on
    // the window's thread.
    void setRunner(catalogue::page::CatalogueRequestRunner* runner);

    // A WM_COPYDATA of the hand-over (isHandoverMessage): a request (answered
    // with a RequestAnswer) or a cancel (answered with 1 when the job was
    // found).
    int64_t onCopyData(uint64_t copyDataId, const uint8_t* data, size_t size);

    // True when no request runs or waits (the tests).
    bool idle() const;

  private:
    struct State;
    std::shared_ptr<State> state_;
};

}  // namespace velloran::shell::handover
