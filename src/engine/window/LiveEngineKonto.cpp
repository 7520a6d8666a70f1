// The account and online sending for the desktop: the engine's KontoDienste, absent outside the
// Kanzelfunk edition.
#include "core/util/StrandCheck.hpp"
#include "engine/accounts/KontoDienste.hpp"
#include "engine/window/LiveEngine.hpp"

namespace kelvane {

// Carries the account and online-sending operations to the konto() and plattform() parts behind
// konto_. Every method asks which executor it is running on; away from the engine's strand it
// passes its own member pointer and arguments to enter() and returns that result, so the lines
// below the check run only on the strand. There konto_ is tested and the one matching call
// awaited. When konto_ is empty, the two queries, this one and onlineAnsicht(), answer nullopt,
// while the others finish without doing anything. The calls share no state but konto_, and no
// order between them is enforced here.
LiveEngine::Task<std::optional<KontoStand>> LiveEngine::kontoStand()
{
    const bool onOwnStrand = onStrand(co_await callerExecutor);
    if (!onOwnStrand) co_return co_await enter(&LiveEngine::kontoStand);
    if (!konto_) co_return std::nullopt;
    const KontoStand stand = co_await konto_->konto()->stand();
    co_return stand;
}

LiveEngine::Task<void> LiveEngine::kontoPruefen()
{
    // The executor has to be asked anew in each call, since the same method runs twice for an
    // outside caller: first on the caller's executor, where the check fails, then on the strand,
    // where it succeeds and the body goes on.
    const bool onOwnStrand = onStrand(co_await callerExecutor);
    if (!onOwnStrand) co_return co_await enter(&LiveEngine::kontoPruefen);
    // konto_ is read only after the strand check; moving this test above it would read the pointer
    // from a foreign executor.
    if (konto_) co_await konto_->konto()->pruefen();
}

LiveEngine::Task<void> LiveEngine::kontoAnmelden()
{
    const bool onOwnStrand = onStrand(co_await callerExecutor);
    if (!onOwnStrand) co_return co_await enter(&LiveEngine::kontoAnmelden);
    if (konto_) co_await konto_->konto()->imBrowserAnmelden();
}

LiveEngine::Task<void> LiveEngine::kontoAnmeldungAbbrechen()
{
    const bool onOwnStrand = onStrand(co_await callerExecutor);
    if (!onOwnStrand) co_return co_await enter(&LiveEngine::kontoAnmeldungAbbrechen);
    if (konto_) co_await konto_->konto()->browserAbbrechen();
}

LiveEngine::Task<void> LiveEngine::kontoBrowserErneutOeffnen()
{
    const bool onOwnStrand = onStrand(co_await callerExecutor);
    if (!onOwnStrand) co_return co_await enter(&LiveEngine::kontoBrowserErneutOeffnen);
    if (konto_) co_await konto_->konto()->browserErneutOeffnen();
}

LiveEngine::Task<void> LiveEngine::kontoAbmelden()
{
    const bool onOwnStrand = onStrand(co_await callerExecutor);
    if (!onOwnStrand) co_return co_await enter(&LiveEngine::kontoAbmelden);
    if (konto_) co_await konto_->konto()->abmelden();
}

LiveEngine::Task<void> LiveEngine::kontoOeffnen(std::string pfad)
{
    const bool onOwnStrand = onStrand(co_await callerExecutor);
    // Moving is fine on this path because co_return leaves the coroutine at once. The move further
    // down belongs to the run on the strand, whose pfad is a parameter of its own.
    if (!onOwnStrand) co_return co_await enter(&LiveEngine::kontoOeffnen, std::move(pfad));
    if (konto_) co_await konto_->konto()->oeffnen(std::move(pfad));
}

LiveEngine::Task<void> LiveEngine::kontoStimmeWaehlen(std::string sprache, std::string wahl)
{
    const bool onOwnStrand = onStrand(co_await callerExecutor);
    // Arguments follow the member pointer in the order of the parameters. With two strings,
    // exchanging sprache and wahl would still compile and pass the wrong values on.
    if (!onOwnStrand) co_return co_await enter(&LiveEngine::kontoStimmeWaehlen, std::move(sprache), std::move(wahl));
    if (konto_) co_await konto_->konto()->stimmeWaehlen(std::move(sprache), std::move(wahl));
}

LiveEngine::Task<void> LiveEngine::kontoHinweisBestaetigen()
{
    const bool onOwnStrand = onStrand(co_await callerExecutor);
    if (!onOwnStrand) co_return co_await enter(&LiveEngine::kontoHinweisBestaetigen);
    if (konto_) co_await konto_->konto()->hinweisBestaetigen();
}

LiveEngine::Task<std::optional<PlattformAnsicht>> LiveEngine::onlineAnsicht()
{
    const bool onOwnStrand = onStrand(co_await callerExecutor);
    if (!onOwnStrand) co_return co_await enter(&LiveEngine::onlineAnsicht);
    if (!konto_) co_return std::nullopt;
    // The optional is filled only after the view has arrived, so nullopt has a single meaning
    // here: konto_ is empty. A failure thrown while awaiting is not turned into nullopt.
    const PlattformAnsicht ansicht = co_await konto_->plattform()->ansicht();
    co_return ansicht;
}

LiveEngine::Task<void> LiveEngine::onlineWegSetzen(PlattformWeg weg)
{
    const bool onOwnStrand = onStrand(co_await callerExecutor);
    if (!onOwnStrand) co_return co_await enter(&LiveEngine::onlineWegSetzen, weg);
    if (konto_) co_await konto_->plattform()->setWeg(weg);
}

LiveEngine::Task<void> LiveEngine::onlineAutostartSetzen(bool an)
{
    const bool onOwnStrand = onStrand(co_await callerExecutor);
    if (!onOwnStrand) co_return co_await enter(&LiveEngine::onlineAutostartSetzen, an);
    if (konto_) co_await konto_->plattform()->setZeitplanAutostart(an);
}

LiveEngine::Task<void> LiveEngine::onlineStarten()
{
    const bool onOwnStrand = onStrand(co_await callerExecutor);
    if (!onOwnStrand) co_return co_await enter(&LiveEngine::onlineStarten);
    if (konto_) co_await konto_->plattform()->starten();
}

LiveEngine::Task<void> LiveEngine::onlineStoppen()
{
    const bool onOwnStrand = onStrand(co_await callerExecutor);
    if (!onOwnStrand) co_return co_await enter(&LiveEngine::onlineStoppen);
    // The caller resumes when stoppen() has completed, not when the request was merely handed
    // over.
    if (konto_) co_await konto_->plattform()->stoppen();
}

LiveEngine::Task<void> LiveEngine::onlineVerlaengern(int minuten)
{
    const bool onOwnStrand = onStrand(co_await callerExecutor);
    // The minutes travel along with the member pointer: a call with 10 from outside starts a
    // second run on the strand with 10, and that run hands 10 to verlaengern(). No range is
    // checked on the way.
    if (!onOwnStrand) co_return co_await enter(&LiveEngine::onlineVerlaengern, minuten);
    if (konto_) co_await konto_->plattform()->verlaengern(minuten);
}

LiveEngine::Task<void> LiveEngine::onlineTorSetzen(TorModus modus)
{
    const bool onOwnStrand = onStrand(co_await callerExecutor);
    if (!onOwnStrand) co_return co_await enter(&LiveEngine::onlineTorSetzen, modus);
    if (konto_) co_await konto_->plattform()->torSetzen(modus);
}

LiveEngine::Task<void> LiveEngine::onlineTempoSetzen(TempoRegler tempo)
{
    const bool onOwnStrand = onStrand(co_await callerExecutor);
    if (!onOwnStrand) co_return co_await enter(&LiveEngine::onlineTempoSetzen, tempo);
    if (konto_) co_await konto_->plattform()->tempoSetzen(tempo);
}

LiveEngine::Task<void> LiveEngine::onlineSprecherWaehlen(std::string id)
{
    const bool onOwnStrand = onStrand(co_await callerExecutor);
    // The id is passed on as given; whether a speaker with it exists is not looked up here, nor is
    // an empty one rejected.
    if (!onOwnStrand) co_return co_await enter(&LiveEngine::onlineSprecherWaehlen, std::move(id));
    if (konto_) co_await konto_->plattform()->sprecherWaehlen(std::move(id));
}

LiveEngine::Task<void> LiveEngine::onlineWaechterVerwerfen()
{
    const bool onOwnStrand = onStrand(co_await callerExecutor);
    if (!onOwnStrand) co_return co_await enter(&LiveEngine::onlineWaechterVerwerfen);
    if (konto_) co_await konto_->plattform()->waechterVerwerfen();
}

LiveEngine::Task<void> LiveEngine::onlineSprecherNeuLaden()
{
    const bool onOwnStrand = onStrand(co_await callerExecutor);
    if (!onOwnStrand) co_return co_await enter(&LiveEngine::onlineSprecherNeuLaden);
    // While this await is suspended the strand is free for other operations, so one of them may
    // run before the reload is done. Code added after it must not rely on engine state read before
    // it.
    if (konto_) co_await konto_->plattform()->sprecherNeuLaden();
}

} // namespace kelvane
