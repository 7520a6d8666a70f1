/*
 * Carries out a quit request: ends the tunnels, shuts the model down if there is one, then
 * finish() signals the end and calls the terminate function.
 */
#include "app/shell/AppDelegate.hpp"

#include <QCoreApplication>

#include "app/model/AppModel.hpp"
#include "engine/online/OnlineTunnel.hpp"

namespace kelvane {

AppDelegate::AppDelegate(std::function<void()> terminateTunnels, std::function<void()> terminate, QObject* parent)
    : QObject(parent), terminateTunnels_(std::move(terminateTunnels)), terminate_(std::move(terminate))
{
    if (!terminateTunnels_) terminateTunnels_ = [] { OnlineTunnel::terminateAll(); };
    if (!terminate_) terminate_ = [] { QCoreApplication::quit(); };
}

AppDelegate::TerminateReply AppDelegate::applicationShouldTerminate()
{
    // The tunnel's processes go first, also before the model is known.
    terminateTunnels_();
    // A repeated request ends the tunnels again but stops here, so shutdown() is not started
    // twice.
    if (std::exchange(terminating_, true)) return TerminateReply::later;
    // A QPointer, so a model already destroyed also reads as null and the application ends at
    // once.
    if (!model_) {
        finish();
        return TerminateReply::now;
    }
    // The callback may run after the delegate is gone; the guarded pointer is then null.
    QPointer<AppDelegate> self(this);
    model_->shutdown([self] {
        if (self) self->finish();
    });
    return TerminateReply::later;
}

void AppDelegate::finish()
{
    if (std::exchange(finished_, true)) return;
    Q_EMIT terminated();
    terminate_();
}

void AppDelegate::setModel(AppModel* model) { model_ = model; }
AppModel* AppDelegate::model() const { return model_; }

AppDelegate::~AppDelegate() = default;

} // namespace kelvane
