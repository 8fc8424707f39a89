#include "shell/popup_closer.h"

#include "app/configuration.h"
#include "platform/text.h"
#include "shell/foreground_window.h"

namespace velloran::shell {

namespace {

// A window of this title that has a child of this class with an empty text.
std::optional<platform::WindowRef> windowWithEmptyChild(const char* title, const char* childClass) {
    // Any window of that title whose child matches: the panel's own main
    // window may carry the same title, and must not hide the pop-up.
    for (const platform::WindowRef& window : platform::findWindows({}, title)) {
        if (platform::findChildWindowWithText(window, childClass, "")) return window;
    }
    return std::nullopt;
}

}  // namespace

PopupCloser::PopupCloser(ForegroundSource foreground)
    : foreground_(foreground ? std::move(foreground) : ForegroundSource(&foregroundWindow)) {}

PopupAction PopupCloser::tick() {
    if (auto w = windowWithEmptyChild(kPopupStaticTitle, kPopupStaticChildClass)) {
        platform::postMessage(*w, platform::WM_CLOSE, 0, 0);
        return PopupAction::ClosedStatic;
    }
    if (auto fg = foreground_()) {
        std::string title = platform::toLower(platform::cutUtf8Characters(
            platform::toValidUtf8(fg->title), kForegroundTitleSize - 1));
        if (title.find(kPopupForegroundMark) != std::string::npos) {
            platform::postMessage(*fg, platform::WM_QUIT, 0, 0);
            return PopupAction::QuitForeground;
        }
    }
    if (auto w = platform::findWindow({}, kPopupExeTitle)) {
        platform::postMessage(*w, platform::WM_CLOSE, 0, 0);
        return PopupAction::ClosedExe;
    }
    if (auto w = windowWithEmptyChild(kPopupRichEditTitle, kPopupRichEditChildClass)) {
        platform::postMessage(*w, platform::WM_CLOSE, 0, 0);
        return PopupAction::ClosedRichEdit;
    }
    return PopupAction::None;
}

bool popupCloserEnabled() {
    return app::languageInt("PropertySheet", "Hide_Server_Error_Popup", 1) == 1;
}

}  // namespace velloran::shell
