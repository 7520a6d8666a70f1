// The account and online sending for the desktop: the engine's AccountServices, absent outside the
// Kanzelfunk edition.
#include "core/util/StrandCheck.hpp"
#include "engine/accounts/AccountServices.hpp"
#include "engine/window/LiveEngine.hpp"

namespace kelvane {

LiveEngine::Task<std::optional<AccountState>> LiveEngine::AccountRole::accountState()
{
    const bool onOwnStrand = core_.onStrand(co_await callerExecutor);
    if (!onOwnStrand) co_return co_await core_.enter(*this, &AccountRole::accountState);
    if (!core_.account_) co_return std::nullopt;
    const AccountState state = co_await core_.account_->account()->currentState();
    co_return state;
}

LiveEngine::Task<void> LiveEngine::AccountRole::accountCheck()
{
    const bool onOwnStrand = core_.onStrand(co_await callerExecutor);
    if (!onOwnStrand) co_return co_await core_.enter(*this, &AccountRole::accountCheck);
    if (core_.account_) co_await core_.account_->account()->check();
}

LiveEngine::Task<void> LiveEngine::AccountRole::accountSignIn()
{
    const bool onOwnStrand = core_.onStrand(co_await callerExecutor);
    if (!onOwnStrand) co_return co_await core_.enter(*this, &AccountRole::accountSignIn);
    if (core_.account_) co_await core_.account_->account()->signInInBrowser();
}

LiveEngine::Task<void> LiveEngine::AccountRole::accountSignInCancel()
{
    const bool onOwnStrand = core_.onStrand(co_await callerExecutor);
    if (!onOwnStrand) co_return co_await core_.enter(*this, &AccountRole::accountSignInCancel);
    if (core_.account_) co_await core_.account_->account()->browserCancel();
}

LiveEngine::Task<void> LiveEngine::AccountRole::accountBrowserAgainOpen()
{
    const bool onOwnStrand = core_.onStrand(co_await callerExecutor);
    if (!onOwnStrand) co_return co_await core_.enter(*this, &AccountRole::accountBrowserAgainOpen);
    if (core_.account_) co_await core_.account_->account()->browserAgainOpen();
}

LiveEngine::Task<void> LiveEngine::AccountRole::accountSignOut()
{
    const bool onOwnStrand = core_.onStrand(co_await callerExecutor);
    if (!onOwnStrand) co_return co_await core_.enter(*this, &AccountRole::accountSignOut);
    if (core_.account_) co_await core_.account_->account()->signOut();
}

LiveEngine::Task<void> LiveEngine::AccountRole::accountOpen(std::string path)
{
    const bool onOwnStrand = core_.onStrand(co_await callerExecutor);
    if (!onOwnStrand) co_return co_await core_.enter(*this, &AccountRole::accountOpen, std::move(path));
    if (core_.account_) co_await core_.account_->account()->open(std::move(path));
}

LiveEngine::Task<void> LiveEngine::AccountRole::accountVoiceChoose(std::string language, std::string choice)
{
    const bool onOwnStrand = core_.onStrand(co_await callerExecutor);
    if (!onOwnStrand)
        co_return co_await core_.enter(*this, &AccountRole::accountVoiceChoose, std::move(language), std::move(choice));
    if (core_.account_) co_await core_.account_->account()->voiceChoose(std::move(language), std::move(choice));
}

LiveEngine::Task<void> LiveEngine::AccountRole::accountHintConfirm()
{
    const bool onOwnStrand = core_.onStrand(co_await callerExecutor);
    if (!onOwnStrand) co_return co_await core_.enter(*this, &AccountRole::accountHintConfirm);
    if (core_.account_) co_await core_.account_->account()->hintConfirm();
}

LiveEngine::Task<std::optional<PlatformView>> LiveEngine::OnlineRole::onlineView()
{
    const bool onOwnStrand = core_.onStrand(co_await callerExecutor);
    if (!onOwnStrand) co_return co_await core_.enter(*this, &OnlineRole::onlineView);
    if (!core_.account_) co_return std::nullopt;
    const PlatformView view = co_await core_.account_->platform()->view();
    co_return view;
}

LiveEngine::Task<void> LiveEngine::OnlineRole::onlinePathSet(PlatformPath path)
{
    const bool onOwnStrand = core_.onStrand(co_await callerExecutor);
    if (!onOwnStrand) co_return co_await core_.enter(*this, &OnlineRole::onlinePathSet, path);
    if (core_.account_) co_await core_.account_->platform()->setPath(path);
}

LiveEngine::Task<void> LiveEngine::OnlineRole::onlineAutostartSet(bool an)
{
    const bool onOwnStrand = core_.onStrand(co_await callerExecutor);
    if (!onOwnStrand) co_return co_await core_.enter(*this, &OnlineRole::onlineAutostartSet, an);
    if (core_.account_) co_await core_.account_->platform()->setScheduleAutostart(an);
}

LiveEngine::Task<void> LiveEngine::OnlineRole::onlineStart()
{
    const bool onOwnStrand = core_.onStrand(co_await callerExecutor);
    if (!onOwnStrand) co_return co_await core_.enter(*this, &OnlineRole::onlineStart);
    if (core_.account_) co_await core_.account_->platform()->launch();
}

LiveEngine::Task<void> LiveEngine::OnlineRole::onlineStop()
{
    const bool onOwnStrand = core_.onStrand(co_await callerExecutor);
    if (!onOwnStrand) co_return co_await core_.enter(*this, &OnlineRole::onlineStop);
    if (core_.account_) co_await core_.account_->platform()->stopSending();
}

LiveEngine::Task<void> LiveEngine::OnlineRole::onlineExtend(int minutes)
{
    const bool onOwnStrand = core_.onStrand(co_await callerExecutor);
    if (!onOwnStrand) co_return co_await core_.enter(*this, &OnlineRole::onlineExtend, minutes);
    if (core_.account_) co_await core_.account_->platform()->extend(minutes);
}

LiveEngine::Task<void> LiveEngine::OnlineRole::onlineGateSet(GateMode mode)
{
    const bool onOwnStrand = core_.onStrand(co_await callerExecutor);
    if (!onOwnStrand) co_return co_await core_.enter(*this, &OnlineRole::onlineGateSet, mode);
    if (core_.account_) co_await core_.account_->platform()->torSet(mode);
}

LiveEngine::Task<void> LiveEngine::OnlineRole::onlineTempoSet(TempoSetting tempo)
{
    const bool onOwnStrand = core_.onStrand(co_await callerExecutor);
    if (!onOwnStrand) co_return co_await core_.enter(*this, &OnlineRole::onlineTempoSet, tempo);
    if (core_.account_) co_await core_.account_->platform()->tempoSet(tempo);
}

LiveEngine::Task<void> LiveEngine::OnlineRole::onlineSpeakerChoose(std::string id)
{
    const bool onOwnStrand = core_.onStrand(co_await callerExecutor);
    if (!onOwnStrand) co_return co_await core_.enter(*this, &OnlineRole::onlineSpeakerChoose, std::move(id));
    if (core_.account_) co_await core_.account_->platform()->speakerChoose(std::move(id));
}

LiveEngine::Task<void> LiveEngine::OnlineRole::onlineGuardDiscard()
{
    const bool onOwnStrand = core_.onStrand(co_await callerExecutor);
    if (!onOwnStrand) co_return co_await core_.enter(*this, &OnlineRole::onlineGuardDiscard);
    if (core_.account_) co_await core_.account_->platform()->guardDiscard();
}

LiveEngine::Task<void> LiveEngine::OnlineRole::onlineSpeakersReload()
{
    const bool onOwnStrand = core_.onStrand(co_await callerExecutor);
    if (!onOwnStrand) co_return co_await core_.enter(*this, &OnlineRole::onlineSpeakersReload);
    if (core_.account_) co_await core_.account_->platform()->speakerNewLaden();
}

} // namespace kelvane
