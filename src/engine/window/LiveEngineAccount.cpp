// The account and online sending for the desktop: the engine's AccountServices, absent outside the
// Kanzelfunk edition.
#include "core/util/StrandCheck.hpp"
#include "engine/accounts/AccountServices.hpp"
#include "engine/window/LiveEngine.hpp"

namespace kelvane {

LiveEngine::Task<std::optional<AccountState>> LiveEngine::accountState()
{
    const bool onOwnStrand = onStrand(co_await callerExecutor);
    if (!onOwnStrand) co_return co_await enter(&LiveEngine::accountState);
    if (!account_) co_return std::nullopt;
    const AccountState stand = co_await account_->konto()->stand();
    co_return stand;
}

LiveEngine::Task<void> LiveEngine::accountCheck()
{
    const bool onOwnStrand = onStrand(co_await callerExecutor);
    if (!onOwnStrand) co_return co_await enter(&LiveEngine::accountCheck);
    if (account_) co_await account_->konto()->pruefen();
}

LiveEngine::Task<void> LiveEngine::accountSignIn()
{
    const bool onOwnStrand = onStrand(co_await callerExecutor);
    if (!onOwnStrand) co_return co_await enter(&LiveEngine::accountSignIn);
    if (account_) co_await account_->konto()->imBrowserAnmelden();
}

LiveEngine::Task<void> LiveEngine::accountSignInCancel()
{
    const bool onOwnStrand = onStrand(co_await callerExecutor);
    if (!onOwnStrand) co_return co_await enter(&LiveEngine::accountSignInCancel);
    if (account_) co_await account_->konto()->browserCancel();
}

LiveEngine::Task<void> LiveEngine::accountBrowserAgainOpen()
{
    const bool onOwnStrand = onStrand(co_await callerExecutor);
    if (!onOwnStrand) co_return co_await enter(&LiveEngine::accountBrowserAgainOpen);
    if (account_) co_await account_->konto()->browserAgainOpen();
}

LiveEngine::Task<void> LiveEngine::accountSignOut()
{
    const bool onOwnStrand = onStrand(co_await callerExecutor);
    if (!onOwnStrand) co_return co_await enter(&LiveEngine::accountSignOut);
    if (account_) co_await account_->konto()->abmelden();
}

LiveEngine::Task<void> LiveEngine::accountOpen(std::string pfad)
{
    const bool onOwnStrand = onStrand(co_await callerExecutor);
    if (!onOwnStrand) co_return co_await enter(&LiveEngine::accountOpen, std::move(pfad));
    if (account_) co_await account_->konto()->open(std::move(pfad));
}

LiveEngine::Task<void> LiveEngine::accountVoiceChoose(std::string sprache, std::string wahl)
{
    const bool onOwnStrand = onStrand(co_await callerExecutor);
    if (!onOwnStrand) co_return co_await enter(&LiveEngine::accountVoiceChoose, std::move(sprache), std::move(wahl));
    if (account_) co_await account_->konto()->voiceChoose(std::move(sprache), std::move(wahl));
}

LiveEngine::Task<void> LiveEngine::accountHintConfirm()
{
    const bool onOwnStrand = onStrand(co_await callerExecutor);
    if (!onOwnStrand) co_return co_await enter(&LiveEngine::accountHintConfirm);
    if (account_) co_await account_->konto()->hintConfirm();
}

LiveEngine::Task<std::optional<PlatformView>> LiveEngine::onlineView()
{
    const bool onOwnStrand = onStrand(co_await callerExecutor);
    if (!onOwnStrand) co_return co_await enter(&LiveEngine::onlineView);
    if (!account_) co_return std::nullopt;
    const PlatformView view = co_await account_->platform()->view();
    co_return view;
}

LiveEngine::Task<void> LiveEngine::onlinePathSet(PlatformPath weg)
{
    const bool onOwnStrand = onStrand(co_await callerExecutor);
    if (!onOwnStrand) co_return co_await enter(&LiveEngine::onlinePathSet, weg);
    if (account_) co_await account_->platform()->setPath(weg);
}

LiveEngine::Task<void> LiveEngine::onlineAutostartSet(bool an)
{
    const bool onOwnStrand = onStrand(co_await callerExecutor);
    if (!onOwnStrand) co_return co_await enter(&LiveEngine::onlineAutostartSet, an);
    if (account_) co_await account_->platform()->setScheduleAutostart(an);
}

LiveEngine::Task<void> LiveEngine::onlineStarten()
{
    const bool onOwnStrand = onStrand(co_await callerExecutor);
    if (!onOwnStrand) co_return co_await enter(&LiveEngine::onlineStarten);
    if (account_) co_await account_->platform()->starten();
}

LiveEngine::Task<void> LiveEngine::onlineStop()
{
    const bool onOwnStrand = onStrand(co_await callerExecutor);
    if (!onOwnStrand) co_return co_await enter(&LiveEngine::onlineStop);
    if (account_) co_await account_->platform()->stoppen();
}

LiveEngine::Task<void> LiveEngine::onlineExtend(int minutes)
{
    const bool onOwnStrand = onStrand(co_await callerExecutor);
    if (!onOwnStrand) co_return co_await enter(&LiveEngine::onlineExtend, minutes);
    if (account_) co_await account_->platform()->verlaengern(minutes);
}

LiveEngine::Task<void> LiveEngine::onlineTorSet(GateMode modus)
{
    const bool onOwnStrand = onStrand(co_await callerExecutor);
    if (!onOwnStrand) co_return co_await enter(&LiveEngine::onlineTorSet, modus);
    if (account_) co_await account_->platform()->torSet(modus);
}

LiveEngine::Task<void> LiveEngine::onlineTempoSet(TempoSetting tempo)
{
    const bool onOwnStrand = onStrand(co_await callerExecutor);
    if (!onOwnStrand) co_return co_await enter(&LiveEngine::onlineTempoSet, tempo);
    if (account_) co_await account_->platform()->tempoSet(tempo);
}

LiveEngine::Task<void> LiveEngine::onlineSpeakerChoose(std::string id)
{
    const bool onOwnStrand = onStrand(co_await callerExecutor);
    if (!onOwnStrand) co_return co_await enter(&LiveEngine::onlineSpeakerChoose, std::move(id));
    if (account_) co_await account_->platform()->sprecherWaehlen(std::move(id));
}

LiveEngine::Task<void> LiveEngine::onlineGuardDiscard()
{
    const bool onOwnStrand = onStrand(co_await callerExecutor);
    if (!onOwnStrand) co_return co_await enter(&LiveEngine::onlineGuardDiscard);
    if (account_) co_await account_->platform()->guardDiscard();
}

LiveEngine::Task<void> LiveEngine::onlineSpeakerNewLaden()
{
    const bool onOwnStrand = onStrand(co_await callerExecutor);
    if (!onOwnStrand) co_return co_await enter(&LiveEngine::onlineSpeakerNewLaden);
    if (account_) co_await account_->platform()->speakerNewLaden();
}

} // namespace kelvane
