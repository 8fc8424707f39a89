// Closes the error pop-ups that the media server (or the system on its
// behalf) opens, so that an unattended server does not wait for a click.
// Runs every second on the main thread while the language file's
// [PropertySheet] "Hide_Server_Error_Popup" is 1.
#pragma once

#include <functional>
#include <optional>

#include "platform/window_bus.h"

namespace velloran::shell {

inline constexpr char kPopupStaticTitle[] = "Vararaderav";
inline constexpr char kPopupStaticChildClass[] = "Static";
inline constexpr char kPopupForegroundMark[] = "vararaderav.exe -";  // lower case
inline constexpr char kPopupExeTitle[] = "Vararaderav.exe";
inline constexpr char kPopupRichEditTitle[] = "Media Server";
inline constexpr char kPopupRichEditChildClass[] = "RichEdit20W";
inline constexpr size_t kForegroundTitleSize = 2048;

enum class PopupAction {
    None,
    ClosedStatic,    // "Vararaderav" with an empty "Static" child: WM_CLOSE
    QuitForeground,  // foreground title holds "vararaderav.exe -": WM_QUIT
    ClosedExe,       // "Vararaderav.exe": WM_CLOSE
    ClosedRichEdit,  // "Media Server" with an empty "RichEdit20W" child: WM_CLOSE
};

class PopupCloser {
  public:
    using ForegroundSource = std::function<std::optional<platform::WindowRef>()>;
    // Without a source, the bus's foreground window is used.
    explicit PopupCloser(ForegroundSource foreground = {});

    // One tick: the first rule that matches acts, the others are not tried.
    PopupAction tick();

  private:
    ForegroundSource foreground_;
};

// The language file's switch (default 1).
bool popupCloserEnabled();

}  // namespace velloran::shell
