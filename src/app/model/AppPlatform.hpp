#pragma once

// The desktop services the model uses: the browser, the clipboard, the beep, whether the
// window is visible, and the file dialog. Tests record the calls instead.
//
// Thread safety: the GUI thread only.

#include <functional>
#include <memory>
#include <optional>
#include <string>

#include "core/pipeline/TimerClock.hpp"

namespace kelvane {

class AppPlatform {
public:
    virtual ~AppPlatform() = default;
    // The model hands over only http and https addresses.
    virtual void openURL(const std::string& url) = 0;
    virtual void copyText(const std::string& text) = 0;
    virtual void beep() = 0;
    // Some window of the application is on screen.
    virtual bool visible() const = 0;
    // Called on the GUI thread whenever `visible` may have changed.
    virtual void onVisibilityChange(std::function<void()> handler) = 0;
    // One audio file chosen by the operator; none when cancelled. `folder` may be empty.
    virtual std::optional<std::string> chooseAudioFile(const std::string& message, const std::string& folder) = 0;
};

using AppPlatformPtr = std::shared_ptr<AppPlatform>;

// Opening an address: only http and https with a host; anything else opens nothing.
bool isOpenableURL(const std::string& url);

// The desktop through Qt: the default browser, the system clipboard, the application state
// and Qt's file dialog. Without a GUI application object (a headless run) it opens, copies and
// chooses nothing and counts the application as hidden.
AppPlatformPtr makeQtAppPlatform();

// The model's clock: Qt timers on the GUI thread and the system's wall clock.
TimerClockPtr makeQtTimerClock();

} // namespace kelvane
