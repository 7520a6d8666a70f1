// The account and online sending for the desktop: the engine's AccountServices, absent outside the
// Kanzelfunk edition.
#include "engine/accounts/AccountServices.hpp"
#include "engine/window/LiveEngine.hpp"

namespace kelvane {

// Forwards the window's account and online-sending operations to the account() and platform()
// parts of the engine's account_. Each operation enters the session's strand first, looks at
// account_ there, and then awaits the one matching call, so its caller resumes once that call has
// finished. No suspension lies between testing account_ and using it, so other work on the strand
// cannot slip in between. Without account_ the two queries, this one and onlineView(), answer
// nullopt, and the remaining operations end as quiet no-ops. Nothing is caught or recorded in the
// history at this level.
LiveEngine::Task<std::optional<AccountState>> LiveEngine::AccountRole::accountState()
{
    KELVANE_ENTER_STRAND(core_.strand(), accountState());
    if (!core_.account_) co_return std::nullopt;
    const AccountState state = co_await core_.account_->account()->currentState();
    co_return state;
}

// With no account_ the await completes just as it does after a real check, so a caller cannot tell
// the two apart from this operation; accountState() answers nullopt in that case.
LiveEngine::Task<void> LiveEngine::AccountRole::accountCheck()
{
    KELVANE_ENTER_STRAND(core_.strand(), accountCheck());
    if (core_.account_) co_await core_.account_->account()->check();
}

LiveEngine::Task<void> LiveEngine::AccountRole::accountSignIn()
{
    KELVANE_ENTER_STRAND(core_.strand(), accountSignIn());
    if (core_.account_) co_await core_.account_->account()->signInInBrowser();
}

LiveEngine::Task<void> LiveEngine::AccountRole::accountSignInCancel()
{
    KELVANE_ENTER_STRAND(core_.strand(), accountSignInCancel());
    if (core_.account_) co_await core_.account_->account()->browserCancel();
}

LiveEngine::Task<void> LiveEngine::AccountRole::accountBrowserAgainOpen()
{
    KELVANE_ENTER_STRAND(core_.strand(), accountBrowserAgainOpen());
    if (core_.account_) co_await core_.account_->account()->browserAgainOpen();
}

LiveEngine::Task<void> LiveEngine::AccountRole::accountSignOut()
{
    KELVANE_ENTER_STRAND(core_.strand(), accountSignOut());
    if (core_.account_) co_await core_.account_->account()->signOut();
}

LiveEngine::Task<void> LiveEngine::AccountRole::accountOpen(std::string path)
{
    // The string is moved here and again below, which requires that a call sent through the strand
    // entry does not go on into the body with the emptied path.
    KELVANE_ENTER_STRAND(core_.strand(), accountOpen(std::move(path)));
    if (core_.account_) co_await core_.account_->account()->open(std::move(path));
}

// Both strings arrive by value and so live in the coroutine's frame across the change of strand.
// Keep language before choice in both calls: the types are equal, so the compiler would not notice
// a swap.
LiveEngine::Task<void> LiveEngine::AccountRole::accountVoiceChoose(std::string language, std::string choice)
{
    KELVANE_ENTER_STRAND(core_.strand(), accountVoiceChoose(std::move(language), std::move(choice)));
    if (core_.account_) co_await core_.account_->account()->voiceChoose(std::move(language), std::move(choice));
}

LiveEngine::Task<void> LiveEngine::AccountRole::accountHintConfirm()
{
    KELVANE_ENTER_STRAND(core_.strand(), accountHintConfirm());
    if (core_.account_) co_await core_.account_->account()->hintConfirm();
}

LiveEngine::Task<std::optional<PlatformView>> LiveEngine::OnlineRole::onlineView()
{
    KELVANE_ENTER_STRAND(core_.strand(), onlineView());
    if (!core_.account_) co_return std::nullopt;
    const PlatformView view = co_await core_.account_->platform()->view();
    co_return view;
}

LiveEngine::Task<void> LiveEngine::OnlineRole::onlinePathSet(PlatformPath path)
{
    KELVANE_ENTER_STRAND(core_.strand(), onlinePathSet(path));
    if (core_.account_) co_await core_.account_->platform()->setPath(path);
}

LiveEngine::Task<void> LiveEngine::OnlineRole::onlineAutostartSet(bool an)
{
    KELVANE_ENTER_STRAND(core_.strand(), onlineAutostartSet(an));
    if (core_.account_) co_await core_.account_->platform()->setScheduleAutostart(an);
}

LiveEngine::Task<void> LiveEngine::OnlineRole::onlineStart()
{
    KELVANE_ENTER_STRAND(core_.strand(), onlineStart());
    if (core_.account_) co_await core_.account_->platform()->launch();
}

// Ends the sending through the platform part alone; the engine's web server is not touched here.
LiveEngine::Task<void> LiveEngine::OnlineRole::onlineStop()
{
    KELVANE_ENTER_STRAND(core_.strand(), onlineStop());
    if (core_.account_) co_await core_.account_->platform()->stopSending();
}

// The number goes on unchanged: 15 arrives as 15, and zero or a negative value is not turned away
// at this level either.
LiveEngine::Task<void> LiveEngine::OnlineRole::onlineExtend(int minutes)
{
    KELVANE_ENTER_STRAND(core_.strand(), onlineExtend(minutes));
    if (core_.account_) co_await core_.account_->platform()->extend(minutes);
}

LiveEngine::Task<void> LiveEngine::OnlineRole::onlineGateSet(GateMode mode)
{
    KELVANE_ENTER_STRAND(core_.strand(), onlineGateSet(mode));
    if (core_.account_) co_await core_.account_->platform()->torSet(mode);
}

LiveEngine::Task<void> LiveEngine::OnlineRole::onlineTempoSet(TempoSetting tempo)
{
    KELVANE_ENTER_STRAND(core_.strand(), onlineTempoSet(tempo));
    if (core_.account_) co_await core_.account_->platform()->tempoSet(tempo);
}

LiveEngine::Task<void> LiveEngine::OnlineRole::onlineSpeakerChoose(std::string id)
{
    KELVANE_ENTER_STRAND(core_.strand(), onlineSpeakerChoose(std::move(id)));
    if (core_.account_) co_await core_.account_->platform()->speakerChoose(std::move(id));
}

LiveEngine::Task<void> LiveEngine::OnlineRole::onlineGuardDiscard()
{
    KELVANE_ENTER_STRAND(core_.strand(), onlineGuardDiscard());
    if (core_.account_) co_await core_.account_->platform()->guardDiscard();
}

LiveEngine::Task<void> LiveEngine::OnlineRole::onlineSpeakersReload()
{
    KELVANE_ENTER_STRAND(core_.strand(), onlineSpeakersReload());
    if (core_.account_) co_await core_.account_->platform()->speakerNewLaden();
}

} // namespace kelvane
