#pragma once

// Quitting: from the menu (Ctrl+Q), SIGTERM/SIGINT, closing the last window without a tray,
// or a language restart. The tunnel's helper processes end at once; when the delegate knows
// the model, the model writes the resume state and stops session and server within its
// 5-second limit, and the application ends after that, in time or not. It never refuses.
//
// Thread safety: the GUI thread only.

#include <QObject>
#include <QPointer>
#include <functional>

namespace kelvane {

class AppModel;

class AppDelegate : public QObject {
    Q_OBJECT
public:
    enum class TerminateReply { now, later };

    // `terminateTunnels` and `terminate` default to OnlineTunnel::terminateAll and
    // QCoreApplication::quit; tests record them instead.
    explicit AppDelegate(std::function<void()> terminateTunnels = {}, std::function<void()> terminate = {},
                         QObject* parent = nullptr);
    ~AppDelegate() override;

    void setModel(AppModel* model);
    AppModel* model() const;

    // The quit request. A second request while the first is under way changes nothing.
    TerminateReply applicationShouldTerminate();
    bool terminating() const { return terminating_; }

Q_SIGNALS:
    void terminated();

private:
    void finish();

    std::function<void()> terminateTunnels_;
    std::function<void()> terminate_;
    QPointer<AppModel> model_;
    bool terminating_ = false;
    bool finished_ = false;
};

} // namespace kelvane
