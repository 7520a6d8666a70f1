// Online sending against the fake platform over TLS: the settings that persist, the state machine
// of a start and a stop, the audio blocks and the messages in order, the platform's messages, the
// reconnect's waits and the fallback on a manual clock, the schedule on the platform's clock with
// its automatic start, the listener link's polling, the speaker bridge and listening as a visitor.

#include "core/platform_client/PlattformModell.hpp"

#include <algorithm>
#include <chrono>
#include <cmath>

#include <boost/asio/co_spawn.hpp>
#include <boost/asio/io_context.hpp>
#include <boost/asio/strand.hpp>
#include <boost/asio/use_awaitable.hpp>
#include <gtest/gtest.h>

#include "core/edition/Produkt.hpp"
#include "core/platform_client/KontoSprecherBruecke.hpp"
#include "core/platform_client/PlattformJSON.hpp"
#include "core/platform_client/PlattformNachrichten.hpp"
#include "core/platform_client/PlattformTon.hpp"
#include "core/util/JSON.hpp"
#include "fakes/FakeKontoSitzung.hpp"
#include "fakes/FakePlattform.hpp"
#include "fakes/ManualClock.hpp"
#include "support/RunAwaitable.hpp"

namespace kelvane {
namespace KELVANE_FILE_LOCAL {

namespace asio = boost::asio;
using namespace std::chrono_literals;
using Art = PlattformModell::Zustand::Art;

// Joins one model to a fake platform, a fake session and a manual clock. The model's options are
// lambdas that read the rig's members at the moment of the call, so a test can change the token,
// the session or the address while the model lives. They capture this, so the rig must outlive the
// model's work.
struct PlattformRig {
    explicit PlattformRig(PlattformEinstellungenPtr e = std::make_shared<PlattformEinstellungen>(),
                          bool mitSitzung = true, bool tls = true)
        : plattform(test::FakePlattform::Options{.tls = tls}), einstellungen(std::move(e)),
          strand(asio::make_strand(io))
    {
        zugang = plattform.zugang();
        sitzung = std::make_shared<test::FakeKontoSitzung>();
        PlattformModellOptionen o;
        if (tls) {
            // The fake's own certificate has to be trusted twice, once for the HTTP requests and
            // once for the model's other connections. Without TLS both stay at their defaults.
            o.http = HTTPClient({.trustedCaPem = plattform.certificatePEM()});
            o.trustedCaPem = plattform.certificatePEM();
        }
        o.uhr = uhr;
        o.einstellungen = einstellungen;
        // Without this option the model has no session at all, which is how the demonstration test
        // runs.
        if (mitSitzung) o.sitzung = [this]() -> KontoSitzungPtr { return sitzung; };
        o.basis = [this] { return boost::urls::url(basisErsatz ? *basisErsatz : plattform.url("/")); };
        o.zugang = [this] { return zugang; };
        o.log = [this](const std::string& z) { logZeilen.push_back(z); };
        modell = PlattformModell::create(strand, std::move(o));
    }
    ~PlattformRig()
    {
        // One test has already reset the model, hence the check.
        if (modell) modell->beenden();
        // An io_context that ran out of work stays stopped, and run_for would return at once. The
        // restart gives the handlers ended by beenden 50 ms to finish while the rig's members
        // still exist.
        io.restart();
        io.run_for(50ms);
        // The bridge is shared by the whole process, so its callbacks are emptied here; otherwise
        // a later test could reach the model of this rig.
        KontoSprecherBruecke::shared().setLesen({});
        KontoSprecherBruecke::shared().setWaehlen({});
    }

    // Drives the io context until the task has ended, so the checks after it see its results.
    // Tasks the model left running in the background go on only while the context is driven again.
    template <class T> T run(asio::awaitable<T> task) { return test::runOnToEnd(io, std::move(task)); }
    void run(asio::awaitable<void> task) { test::runOnToEnd(io, std::move(task)); }
    // Runs `step` on the model's strand (the operations tests call directly).
    template <class F> void imStrang(F step)
    {
        // The posted lambda refers to locals of this call, so the context is driven here until the
        // step has run instead of returning straight after the post.
        bool fertig = false;
        asio::post(strand, [&] {
            step(*modell);
            fertig = true;
        });
        laufenBis([&] { return fertig; });
    }
    // Drives the io context until the predicate holds and tells whether it did within the limit.
    // Predicates may have side effects: the listener test moves the clock from inside one.
    template <class P> bool laufenBis(P pred, std::chrono::milliseconds grenze = 10s)
    {
        return test::runOnUntil(io, pred, grenze);
    }
    // The types of the messages the sender sent, in order. A message that cannot be parsed or has
    // no type becomes "?" instead of being skipped, so an index here matches the same index in
    // senderNachrichten.
    std::vector<std::string> typen()
    {
        std::vector<std::string> out;
        for (const auto& n : plattform.senderNachrichten()) {
            auto j = plattform::parse(n);
            out.push_back(j ? plattform::text(*j, "type").value_or("?") : "?");
        }
        return out;
    }
    // Counts the requests by the start of their target, so a path with a query behind it counts
    // too.
    std::size_t anfragen(std::string_view pfad)
    {
        std::size_t n = 0;
        for (const auto& r : plattform.requests())
            if (r.target.starts_with(pfad)) ++n;
        return n;
    }

    // The order of the members matters. The strand is made from io, so io must stand before it,
    // and the model stands last so that its pointer is released first, while the platform, the
    // clock and the context still exist.
    test::FakePlattform plattform;
    std::optional<std::string> zugang;
    // Another platform address, for one that cannot be reached.
    std::optional<std::string> basisErsatz;
    PlattformEinstellungenPtr einstellungen;
    // Shared with the model, so a test decides when the model's waits end by calling advance. The
    // waits given to io.run_for are real time and do not move this clock.
    std::shared_ptr<test::ManualClock> uhr = std::make_shared<test::ManualClock>();
    std::shared_ptr<test::FakeKontoSitzung> sitzung;
    // The model's log lines in order. Some tests read values from them that the model does not
    // offer otherwise, such as the wait before a reconnect.
    std::vector<std::string> logZeilen;
    asio::io_context io;
    asio::strand<asio::io_context::executor_type> strand;
    PlattformModellPtr modell;
};

// Three cases: nothing stored, values that cannot be used, and valid values. Unusable values lead
// to the same defaults as missing ones.
TEST(PlattformModell, StoredSettingsAndTheirDefaults)
{
    struct Fall {
        std::optional<JSON> weg, autostart, tempo;
        PlattformModell::Weg wegSoll;
        bool autostartSoll;
        TempoRegler tempoSoll;
    };
    const TempoRegler standard{TempoRegler::Modus::auto_, TempoRegler::Grund::normal, true};
    // In the second case "Online" fails for its capital letter, "ja" is a string where a bool
    // belongs, and "x" is no known mode. Each falls back by itself: local way, automatic start on,
    // standard tempo.
    const std::vector<Fall> faelle = {
        {std::nullopt, std::nullopt, std::nullopt, PlattformModell::Weg::lokal, true, standard},
        {"Online", "ja", JSON{{"modus", "x"}}, PlattformModell::Weg::lokal, true, standard},
        {"online",
         false,
         JSON{{"modus", "manuell"}, {"grund", "zuegig"}, {"beschleunigen", false}},
         PlattformModell::Weg::online,
         false,
         {TempoRegler::Modus::manuell, TempoRegler::Grund::zuegig, false}},
    };
    for (const auto& fall : faelle) {
        auto e = std::make_shared<PlattformEinstellungen>();
        // The values are written before the rig exists, because the checks below expect them right
        // after the model's creation, without running the context.
        if (fall.weg) e->schreiben(PlattformEinstellungen::sendeweg, *fall.weg);
        if (fall.autostart) e->schreiben(PlattformEinstellungen::zeitplanAutostart, *fall.autostart);
        if (fall.tempo) e->schreiben(PlattformEinstellungen::tempoRegler, *fall.tempo);
        PlattformRig rig(e);
        EXPECT_EQ(rig.modell->weg(), fall.wegSoll);
        EXPECT_EQ(rig.modell->zeitplanAutostart(), fall.autostartSoll);
        EXPECT_EQ(rig.modell->tempo(), fall.tempoSoll);
        EXPECT_EQ(rig.modell->zustand(), PlattformModell::Zustand::aus());
    }
}

TEST(PlattformModell, SettingsSurviveARestartInTheirFile)
{
    // The process id in the folder's name keeps test processes that run at the same time out of
    // each other's file.
    const auto ordner = std::filesystem::temp_directory_path() / ("plattform-" + std::to_string(::getpid()));
    std::filesystem::create_directories(ordner);
    const auto datei = ordner / PlattformEinstellungen::dateiName;
    {
        // This rig and its settings object end with the block. The second rig opens the file with
        // a new object, so the values it shows can only have come from the file.
        PlattformRig rig(std::make_shared<PlattformEinstellungen>(datei));
        rig.run(rig.modell->setWeg(PlattformModell::Weg::online));
        rig.run(rig.modell->setZeitplanAutostart(false));
        rig.run(rig.modell->tempoSetzen({TempoRegler::Modus::manuell, TempoRegler::Grund::ruhig, false}));
    }
    PlattformRig rig(std::make_shared<PlattformEinstellungen>(datei));
    EXPECT_EQ(rig.modell->weg(), PlattformModell::Weg::online);
    EXPECT_FALSE(rig.modell->zeitplanAutostart());
    EXPECT_EQ(rig.modell->tempo(), (TempoRegler{TempoRegler::Modus::manuell, TempoRegler::Grund::ruhig, false}));
    std::filesystem::remove_all(ordner);
}

TEST(PlattformModell, WithoutATokenAStartOnlySaysSo)
{
    PlattformRig rig;
    rig.zugang.reset();
    // A missing token is no error state: the start ends with a message, the state stays off and
    // the session is not touched, so no audio tap is left switched on.
    rig.run(rig.modell->starten());
    EXPECT_EQ(rig.modell->meldung(), std::string(PlattformModell::ohneKontoText));
    EXPECT_EQ(rig.modell->zustand(), PlattformModell::Zustand::aus());
    EXPECT_FALSE(rig.modell->gewollt());
    EXPECT_TRUE(rig.sitzung->aufrufe.empty());
}

TEST(PlattformModell, AStartSendsLanguagesAudioInOrderPingAndLevelAndAStopClosesAfterTheStopMessage)
{
    PlattformRig rig;
    rig.sitzung->sprachenWert = {"de", {"en", "uk"}};
    // The fake's reply to the "start" message. This status is what moves the model from connecting
    // to running, and its speaker id becomes the active speaker.
    rig.plattform.setAntwort("start", R"({"type":"status","zustand":"laeuft","sprecher":{"id":"sp_anna"}})");
    rig.run(rig.modell->starten());
    // starten returns while the link is still being set up, so the running state has to be waited
    // for.
    EXPECT_EQ(rig.modell->zustand(), PlattformModell::Zustand::verbindet());
    ASSERT_TRUE(rig.laufenBis([&] { return rig.modell->zustand().art == Art::laeuft; }));
    EXPECT_TRUE(rig.modell->gestartet());
    EXPECT_EQ(rig.modell->aktiverSprecher(), "sp_anna");
    EXPECT_EQ(rig.sitzung->aufrufe, (std::vector<std::string>{"tap an", "halten plattform an"}));
    // The first two messages have fixed places: "start" with the session's languages, then "tor".
    ASSERT_TRUE(rig.laufenBis([&] { return rig.plattform.senderNachrichten().size() >= 2; }));
    const auto start = plattform::parse(rig.plattform.senderNachrichten().at(0));
    ASSERT_TRUE(start);
    EXPECT_EQ(plattform::text(*start, "type"), "start");
    EXPECT_EQ(plattform::text(*start, "quelle"), "de");
    EXPECT_EQ(plattform::textListe(*start, "ziele"), (std::vector<std::string>{"en", "uk"}));
    EXPECT_EQ(rig.typen().at(1), "tor");

    // One second of numbered 48 kHz audio in 10 ms chunks from the session's audio thread.
    ASSERT_TRUE(rig.laufenBis([&] { return rig.modell->tonPuffer()->verbunden(); }));
    // The tap is called from a thread of its own, as live audio would be, so the buffer is filled
    // on one thread and emptied on another. The join makes sure all 100 chunks are in before the
    // blocks are counted.
    std::thread audio([&] {
        std::vector<std::int16_t> chunk(480);
        for (int i = 0; i < 100; ++i) {
            // The value rises every ten chunks: chunks 0 to 9 hold 100, chunks 10 to 19 hold 200,
            // and the last ten hold 1000. Each tenth of a second can so be recognised by its
            // number.
            std::fill(chunk.begin(), chunk.end(), static_cast<std::int16_t>(100 * (i / 10 + 1)));
            rig.sitzung->tap(chunk, 48000);
        }
    });
    audio.join();
    ASSERT_TRUE(rig.laufenBis([&] { return rig.plattform.senderBloecke().size() >= 10; }));
    const auto bloecke = rig.plattform.senderBloecke();
    // 100 chunks of 480 samples are 48000 samples, one second. Ten blocks of 3200 bytes hold 1600
    // 16-bit samples each, together 16000, so the audio leaves at 16 kHz, a third of the rate that
    // came in.
    ASSERT_EQ(bloecke.size(), 10u);
    for (std::size_t i = 0; i < bloecke.size(); ++i) {
        ASSERT_EQ(bloecke[i].size(), 3200u);
        std::int16_t mitte = 0;
        // Byte 1600 is sample 800, the middle of the block, away from the edges where resampling
        // may mix two neighbouring values. Block 0 must show 100 there and block 9 must show 1000;
        // a lost or swapped block would break the row.
        std::memcpy(&mitte, bloecke[i].data() + 1600, 2);
        EXPECT_EQ(mitte, static_cast<std::int16_t>(100 * (i + 1))) << i;
    }

    // The level after 5 s is the peak of what came in; the ping after 15 s.
    rig.uhr->advance(5);
    ASSERT_TRUE(rig.laufenBis([&] { return rig.typen().back() == "pegel"; }));
    const auto pegel = plattform::parse(rig.plattform.senderNachrichten().back());
    // The loudest chunks held 1000, which gives 1000 / 32768, about 0.0305 of full scale.
    EXPECT_NEAR(*plattform::zahl(*pegel, "spitze"), 1000.0 / 32768.0, 1e-3);
    rig.uhr->advance(5);
    ASSERT_TRUE(rig.laufenBis([&] { return rig.plattform.senderNachrichten().size() >= 4; }));
    // No audio came in since the last level, so the second one is zero: the peak starts again
    // after each report and does not keep the loudest value of the broadcast.
    EXPECT_NEAR(*plattform::zahl(*plattform::parse(rig.plattform.senderNachrichten().back()), "spitze"), 0.0, 1e-9);
    rig.uhr->advance(5);
    // Searched for in the whole list, because at 15 s a level is due as well and the ping need not
    // be the last message.
    ASSERT_TRUE(rig.laufenBis([&] {
        auto t = rig.typen();
        return std::find(t.begin(), t.end(), "ping") != t.end();
    }));

    rig.run(rig.modell->stoppen());
    ASSERT_TRUE(rig.laufenBis([&] { return rig.plattform.senderVerbindungen() == 0; }));
    // The fake has already lost the connection here, so "stopp" as the last message shows that it
    // went out before the close.
    EXPECT_EQ(rig.typen().back(), "stopp");
    EXPECT_EQ(rig.modell->zustand(), PlattformModell::Zustand::aus());
    // The start made two calls on the session, and the stop adds two more, with the tap switched
    // off first.
    ASSERT_TRUE(rig.laufenBis([&] { return rig.sitzung->aufrufe.size() == 4; }));
    EXPECT_EQ(rig.sitzung->aufrufe.at(2), "tap aus");
    // No reconnect after the own close.
    rig.uhr->advance(10);
    rig.io.run_for(20ms);
    EXPECT_EQ(rig.plattform.senderVerbindungen(), 0u);
}

TEST(PlattformModell, MessagesChangeTheModelAsTheirCaseSays)
{
    using N = PlattformNachricht;
    PlattformRig rig;
    // The messages are handed straight to the model, without a link, so each effect can be checked
    // alone. Of ten sentences the model keeps the last six: numbers 0 to 3 drop out, 4 is the
    // oldest left and 9 the newest.
    rig.imStrang([](PlattformModell& m) {
        for (int i = 0; i < 10; ++i) m.nachrichtVerarbeiten(N{N::Satz{"de", "Satz " + std::to_string(i)}});
    });
    ASSERT_EQ(rig.modell->letzteSaetze().size(), 6u);
    EXPECT_EQ(rig.modell->letzteSaetze().front().text, "Satz 4");
    EXPECT_EQ(rig.modell->letzteSaetze().back().text, "Satz 9");

    rig.imStrang([](PlattformModell& m) {
        m.nachrichtVerarbeiten(N{N::Waechter{"stille", "Seit 2 Minuten Stille"}});
        m.nachrichtVerarbeiten(N{N::Zeitplan{{"ende_bald", 1.0, "11:00", "Endet bald", {15, 30}}}});
    });
    EXPECT_EQ(rig.modell->waechter()->second, "Seit 2 Minuten Stille");
    ASSERT_TRUE(rig.modell->endeBald());
    // An extension ends the warning that the broadcast is about to end. This one carries no new
    // time, so verlaengertBis stays empty.
    rig.imStrang(
        [](PlattformModell& m) { m.nachrichtVerarbeiten(N{N::Zeitplan{{"verlaengert", std::nullopt, {}, {}, {}}}}); });
    EXPECT_FALSE(rig.modell->endeBald());
    EXPECT_FALSE(rig.modell->verlaengertBis());

    // A running broadcast: a plain error only shows, "zugang" stops.
    rig.imStrang([](PlattformModell& m) {
        // The model was not started here; the status alone takes it to running and brings the
        // platform's tempo with it.
        PlattformStatus s;
        s.laeuft = true;
        s.sprecherID = "sp_bert";
        s.tempo = TempoRegler{TempoRegler::Modus::manuell, TempoRegler::Grund::ruhig, false};
        m.nachrichtVerarbeiten(N{N::Status{s}});
        m.nachrichtVerarbeiten(N{N::Fehler{"stimme", "Stimme hakt"}});
    });
    EXPECT_EQ(rig.modell->zustand(), PlattformModell::Zustand::laeuft());
    EXPECT_EQ(rig.modell->meldung(), std::string("Stimme hakt"));
    EXPECT_EQ(rig.modell->tempo().grund, TempoRegler::Grund::ruhig);
    // Taken over from the platform, not stored.
    EXPECT_FALSE(rig.einstellungen->lesen(PlattformEinstellungen::tempoRegler));
    rig.imStrang([](PlattformModell& m) { m.nachrichtVerarbeiten(N{N::Fehler{"zugang", "Token ungültig"}}); });
    EXPECT_EQ(rig.modell->zustand(), PlattformModell::Zustand::fehler("Token ungültig"));
    EXPECT_FALSE(rig.modell->gewollt());
}

TEST(PlattformModell, AnotherDeviceSendingAndARejectedStartMessage)
{
    PlattformRig rig;
    // A "bereit" that names a running broadcast, while this model has none of its own, means that
    // another device is sending. The model then gives up without a "start", since that could
    // disturb the other broadcast, and closes the link.
    rig.plattform.setBereit(R"({"type":"bereit","laufend":{"zustand":"laeuft"}})");
    rig.run(rig.modell->starten());
    ASSERT_TRUE(rig.laufenBis([&] { return rig.modell->zustand().art == Art::fehler; }));
    EXPECT_EQ(rig.modell->zustand().text, PlattformModell::anderesGeraetText);
    EXPECT_FALSE(rig.modell->gewollt());
    ASSERT_TRUE(rig.laufenBis([&] { return rig.plattform.senderVerbindungen() == 0; }));
    EXPECT_TRUE(rig.plattform.senderNachrichten().empty());

    // "ungueltig" once: the start again without languages; twice: the platform's text.
    PlattformRig zwei;
    // The fake gives this answer to every "start", so the second try, now without languages, fails
    // as well. That makes exactly two starts and no endless row of them.
    zwei.plattform.setAntwort("start", R"({"type":"fehler","code":"ungueltig","nachricht":"Sprachen ungültig"})");
    zwei.run(zwei.modell->starten());
    ASSERT_TRUE(zwei.laufenBis([&] { return zwei.modell->zustand().art == Art::fehler; }));
    EXPECT_EQ(zwei.modell->zustand().text, "Sprachen ungültig");
    std::vector<JSON> starts;
    for (const auto& n : zwei.plattform.senderNachrichten())
        if (auto j = plattform::parse(n); j && plattform::text(*j, "type") == "start") starts.push_back(*j);
    ASSERT_EQ(starts.size(), 2u);
    EXPECT_TRUE(starts[0].contains("ziele"));
    EXPECT_FALSE(starts[1].contains("ziele"));
    EXPECT_FALSE(starts[1].contains("quelle"));
}

TEST(PlattformModell, AFrameThatCannotBeReadBehindAnotherDevicesReadyEndsTheLinkAndEveryTask)
{
    // Invalid UTF-8, and a frame beyond what the link reads: each right behind the "bereit" that
    // says another device sends, so the close of the link and the failed read meet.
    const std::string utf8 = std::string(R"({"type":"status","text":")") + "\xff\xfe" + "\"}";
    const std::string large(16 * 1024 * 1024, 'a');
    // Two rounds, each with and without TLS and with three kinds of follow-up: nothing, the
    // invalid text and the oversized frame. That makes twelve cases. The empty one is for
    // comparison, and the second round gives the close and the read another chance to meet in a
    // different order.
    std::vector<std::pair<bool, std::vector<std::string>>> cases;
    for (int round = 0; round < 2; ++round)
        for (const bool tls : {false, true})
            for (const auto& bad : {std::vector<std::string>{}, std::vector{utf8}, std::vector{large}})
                cases.emplace_back(tls, bad);
    for (const auto& [tls, bad] : cases) {
        PlattformRig rig(std::make_shared<PlattformEinstellungen>(), true, tls);
        rig.plattform.setBereit(R"({"type":"bereit","laufend":{"zustand":"laeuft"}})");
        rig.plattform.setNachBereit(bad);
        rig.run(rig.modell->starten());
        ASSERT_TRUE(rig.laufenBis([&] { return rig.modell->zustand().art == Art::fehler; }));
        EXPECT_EQ(rig.modell->zustand().text, PlattformModell::anderesGeraetText);
        EXPECT_TRUE(rig.laufenBis([&] { return rig.plattform.senderVerbindungen() == 0; }));
        // The model ends: nothing of the link is left to run.
        rig.modell->beenden();
        // Released before the context runs on, so a task that still held the link would show up as
        // work left over.
        rig.modell.reset();
        rig.io.restart();
        // Returns as soon as no work is left. stopped() is then true; with a task still waiting,
        // the ten seconds would pass and it would stay false.
        rig.io.run_for(10s);
        EXPECT_TRUE(rig.io.stopped()) << (tls ? "wss " : "ws ") << (bad.empty() ? 0 : bad[0].size());
    }
}

TEST(PlattformModell, ALostLinkReconnectsAfterGrowingWaitsAndFallsBackToLocalAfterTwentySeconds)
{
    PlattformRig rig;
    rig.run(rig.modell->setWeg(PlattformModell::Weg::online));
    rig.plattform.setAntwort("start", R"({"type":"status","zustand":"laeuft"})");
    rig.run(rig.modell->starten());
    ASSERT_TRUE(rig.laufenBis([&] { return rig.modell->zustand().art == Art::laeuft; }));
    // The moment of the loss on the manual clock. The disconnected state carries it unchanged
    // through all attempts, because the fallback is measured from the loss and not from the last
    // attempt.
    const double verloren = rig.uhr->now();
    // The refusal is set before the cut; the other way round, the first reconnect could still get
    // through.
    rig.plattform.setSenderAblehnen(503);
    rig.plattform.senderTrennen();

    // The clock also serves the link's other loops (pings, levels, outputs, timetable), which ask
    // for waits of the same lengths at moments of their own; so the wait of each attempt is read
    // from the line the model says it with.
    const auto versuchsZeilen = [&] {
        std::vector<double> out;
        const std::string vorn = "Online-Senden: neuer Versuch in ";
        // stod reads the number behind this prefix and ignores the rest of the line.
        for (const auto& z : rig.logZeilen)
            if (z.starts_with(vorn)) out.push_back(std::stod(z.substr(vorn.size())));
        return out;
    };
    std::vector<double> wartezeiten;
    for (int k = 0;; ++k) {
        // Remembers how many waits were asked for so far, so that the search below looks only at
        // newer ones. An older wait of the same length would otherwise pass for this attempt's.
        const auto gefragt = rig.uhr->requested().size();
        ASSERT_TRUE(rig.laufenBis([&] {
            // The counter and the log line must both be there before the wait is read; with the
            // counter alone, back() could still give the line of the attempt before.
            return rig.modell->zustand().art == Art::fehler ||
                   (rig.modell->versuche() == k + 1 && versuchsZeilen().size() == std::size_t(k + 1));
        }));
        if (rig.modell->zustand().art == Art::fehler) break;
        EXPECT_EQ(rig.modell->zustand(), PlattformModell::Zustand::getrennt(verloren));
        // The attempt's wait starts in a handler posted with the loss: it asks for its time before
        // the clock moves.
        rig.io.restart();
        rig.io.poll();
        const double warten = versuchsZeilen().back();
        const auto& a = rig.uhr->requested();
        EXPECT_NE(std::find(a.begin() + gefragt, a.end(), warten), a.end()) << k;
        wartezeiten.push_back(warten);
        rig.uhr->advance(warten);
        // Ends the loop if the fallback does not come.
        ASSERT_LT(wartezeiten.size(), 20u);
    }
    // The wait grows by one second up to five. After 2+3+4+5+5 = 19 s the limit of twenty is not
    // reached, so a sixth wait follows; after 24 s the model gives up.
    EXPECT_EQ(wartezeiten, (std::vector<double>{2, 3, 4, 5, 5, 5}));
    EXPECT_GE(rig.uhr->now() - verloren, PlattformModell::rueckfallGrenze);
    EXPECT_EQ(rig.modell->zustand(), PlattformModell::Zustand::fehler(PlattformModell::rueckfallText));
    EXPECT_EQ(rig.modell->meldung(), std::string(PlattformModell::rueckfallText));
    ASSERT_TRUE(rig.laufenBis([&] { return rig.sitzung->lokalGestartet == 1; }));
    // The fallback starts the local service but leaves the chosen way at online; only the wish to
    // send is withdrawn.
    EXPECT_EQ(rig.modell->weg(), PlattformModell::Weg::online);
    EXPECT_FALSE(rig.modell->gewollt());
    // Set only while the local start runs.
    EXPECT_TRUE(rig.laufenBis([&] { return !rig.modell->rueckfallAktiv(); }));
}

TEST(PlattformModell, AShortDropOfTheOwnBroadcastComesBackWithoutAStartMessage)
{
    PlattformRig rig;
    rig.plattform.setAntwort("start", R"({"type":"status","zustand":"laeuft"})");
    rig.run(rig.modell->starten());
    ASSERT_TRUE(rig.laufenBis([&] { return rig.modell->zustand().art == Art::laeuft; }));
    // The same "bereit" that means another device on a first start. Here the model was already
    // running before the loss, so it takes the broadcast as its own and goes on. It is set before
    // the cut so that the new link gets it.
    rig.plattform.setBereit(R"({"type":"bereit","laufend":{"zustand":"laeuft"}})");
    rig.plattform.senderTrennen();
    ASSERT_TRUE(rig.laufenBis([&] { return rig.modell->zustand().art == Art::getrennt; }));
    const auto starts = rig.typen().size();
    // The wait must be pending on the clock before the clock moves, or the advance would pass
    // without waking the attempt.
    ASSERT_TRUE(rig.laufenBis([&] { return rig.uhr->nextWait() > 0 && rig.modell->versuche() == 1; }));
    rig.uhr->advance(2);
    ASSERT_TRUE(rig.laufenBis([&] { return rig.modell->zustand().art == Art::laeuft; }));
    // A successful return sets the counter back, so a later loss would begin with the short wait
    // again. The unchanged number of messages shows that no second "start" was sent.
    EXPECT_EQ(rig.modell->versuche(), 0);
    EXPECT_EQ(rig.typen().size(), starts);
    ASSERT_TRUE(rig.laufenBis([&] { return rig.modell->tonPuffer()->verbunden(); }));
}

TEST(PlattformModell, AfterAStopALossChangesNothing)
{
    PlattformRig rig;
    // The loss reaches a model that does not want to send. Without that wish it must neither leave
    // the off state nor count an attempt.
    rig.imStrang([](PlattformModell& m) { m.verbindungVerloren(); });
    EXPECT_EQ(rig.modell->zustand(), PlattformModell::Zustand::aus());
    EXPECT_EQ(rig.modell->versuche(), 0);
}

// Builds the platform's timetable answer. jetzt is the platform's own time, from which the model
// works out its clock offset; laeuft says that the platform is sending, begonnen that this entry
// has begun. The display times are fixed texts and do not follow start and ende.
std::string zeitplanAntwort(const std::string& jetzt, const std::string& start, const std::string& ende,
                            bool begonnen = false, bool laeuft = false, const std::string& id = "t1")
{
    return R"({"jetzt":")" + jetzt + R"(","sendung":{"laeuft":)" + (laeuft ? "true" : "false") +
           R"(},"termin":{"id":")" + id + R"(","name":"Gottesdienst","start":")" + start + R"(","ende":")" + ende +
           R"(","startText":"10:00","startUhrzeit":"10:00","endeUhrzeit":"11:30","begonnen":)" +
           (begonnen ? "true" : "false") + R"(,"zielsprachen":["en"],"modus":"immer"}})";
}

TEST(PlattformModell, TheScheduleRunsOnThePlatformsClockAndStartsOnce)
{
    PlattformRig rig;
    // 09:58:00 here; the platform says 09:59:30 (90 s ahead).
    const double mac = *ZeitplanTermin::datum("2026-12-20T09:58:00Z");
    rig.uhr->set(mac);
    rig.plattform.setZeitplan(zeitplanAntwort("2026-12-20T09:59:30Z", "2026-12-20T10:00:00Z", "2026-12-20T11:30:00Z"));
    // Switching to online is what begins the polling of the timetable.
    rig.run(rig.modell->setWeg(PlattformModell::Weg::online));
    ASSERT_TRUE(rig.laufenBis([&] { return rig.modell->termin().has_value(); }));
    // 09:59:30 minus 09:58:00 is 90 s. On the platform's clock 30 s are still missing until ten,
    // so nothing has started yet.
    EXPECT_DOUBLE_EQ(rig.modell->serverVersatz(), 90);
    EXPECT_FALSE(rig.modell->aktiv());

    // 09:58:30 Mac time is 10:00 on the platform: due.
    rig.plattform.setZeitplan(zeitplanAntwort("2026-12-20T10:00:00Z", "2026-12-20T10:00:00Z", "2026-12-20T11:30:00Z"));
    rig.uhr->advance(30);
    ASSERT_TRUE(rig.laufenBis([&] { return rig.modell->aktiv(); }));
    // The key is the entry's id followed by its start time, "t1" and the ISO text. It is what
    // keeps the same entry from starting twice, while the same id at another time makes a
    // different key.
    EXPECT_EQ(rig.modell->autoGestartet(), (std::set<std::string>{"t12026-12-20T10:00:00Z"}));
    EXPECT_NE(std::find_if(rig.logZeilen.begin(), rig.logZeilen.end(),
                           [](const std::string& z) { return z.find("startet automatisch") != std::string::npos; }),
              rig.logZeilen.end());
    ASSERT_TRUE(rig.laufenBis([&] { return rig.plattform.senderNachrichten().size() >= 1; }));
    const auto start = plattform::parse(rig.plattform.senderNachrichten().at(0));
    EXPECT_TRUE(start->contains("zeitplan"));
    EXPECT_EQ(rig.modell->torModus(), TorModus::immer);

    // Stopped by the operator: the same broadcast does not start again.
    rig.run(rig.modell->stoppen());
    rig.uhr->advance(30);
    // The third request: one after the switch to online and one after each advance of 30 s. The
    // entry is still due in it, so only the remembered key prevents a new start.
    ASSERT_TRUE(rig.laufenBis([&] { return rig.anfragen("/api/v1/live/zeitplan/naechster") >= 3; }));
    // The request has reached the fake, but the model may not have handled the answer yet; the
    // short run gives a wrong start the time to show.
    rig.io.run_for(20ms);
    EXPECT_FALSE(rig.modell->aktiv());

    // Switching to local clears the termin at once and ends the polling.
    rig.run(rig.modell->setWeg(PlattformModell::Weg::lokal));
    EXPECT_FALSE(rig.modell->termin());
}

TEST(PlattformModell, NoAutomaticStartWhileTheLocalServiceRunsOrThePlatformSendsOrAfterTheEnd)
{
    struct Fall {
        std::string name;
        bool lokal;
        bool laeuft;
        std::string ende;
        bool autostart = true;
    };
    // Each case has one obstacle and would otherwise start, since 10:10 lies behind the start at
    // 10:00. In "vorbei" the end at 10:05 has already passed, and in "aus" the automatic start is
    // switched off.
    const std::vector<Fall> faelle = {
        {"lokal", true, false, "2026-12-20T11:30:00Z"},
        {"plattform sendet", false, true, "2026-12-20T11:30:00Z"},
        {"vorbei", false, false, "2026-12-20T10:05:00Z"},
        {"aus", false, false, "2026-12-20T11:30:00Z", false},
    };
    for (const auto& fall : faelle) {
        SCOPED_TRACE(fall.name);
        PlattformRig rig;
        rig.sitzung->laeuft = fall.lokal;
        rig.run(rig.modell->setZeitplanAutostart(fall.autostart));
        rig.uhr->set(*ZeitplanTermin::datum("2026-12-20T10:10:00Z"));
        rig.plattform.setZeitplan(
            zeitplanAntwort("2026-12-20T10:10:00Z", "2026-12-20T10:00:00Z", fall.ende, false, fall.laeuft));
        rig.run(rig.modell->setWeg(PlattformModell::Weg::online));
        ASSERT_TRUE(rig.laufenBis([&] { return rig.anfragen("/api/v1/live/zeitplan/naechster") >= 1; }));
        rig.io.run_for(30ms);
        EXPECT_FALSE(rig.modell->aktiv());
        // A start that was held back is not remembered as done.
        EXPECT_TRUE(rig.modell->autoGestartet().empty());
    }
}

TEST(PlattformModell, ABegunTermineIsDueAtOnceAndAFailedPollKeepsTheOld)
{
    PlattformRig rig;
    // Without the automatic start the entry can be looked at while it is due, and no broadcast
    // begins.
    rig.run(rig.modell->setZeitplanAutostart(false));
    rig.uhr->set(*ZeitplanTermin::datum("2026-12-20T09:00:00Z"));
    rig.plattform.setZeitplan(
        zeitplanAntwort("2026-12-20T09:00:00Z", "2026-12-20T10:00:00Z", "2026-12-20T11:30:00Z", true));
    rig.run(rig.modell->setWeg(PlattformModell::Weg::online));
    ASSERT_TRUE(rig.laufenBis([&] { return rig.modell->termin().has_value(); }));
    // The clock stands at 09:00, an hour before the start; only "begonnen" makes the entry due.
    EXPECT_TRUE(rig.modell->termin()->startFaellig(rig.uhr->now(), rig.modell->serverVersatz()));
    // An answer that cannot be read says nothing about the timetable, so the entry stays. The
    // valid answer without an entry further down does clear it.
    rig.plattform.setZeitplan("kein json");
    rig.uhr->advance(30);
    ASSERT_TRUE(rig.laufenBis([&] { return rig.anfragen("/api/v1/live/zeitplan/naechster") >= 2; }));
    rig.io.run_for(20ms);
    EXPECT_TRUE(rig.modell->termin().has_value());
    rig.plattform.setZeitplan(R"({"jetzt":"2026-12-20T09:00:00Z"})");
    rig.uhr->advance(30);
    ASSERT_TRUE(rig.laufenBis([&] { return !rig.modell->termin().has_value(); }));
}

TEST(PlattformModell, TheListenerLinkIsAskedAgainWhenThePlatformSays)
{
    struct Fall {
        std::string body;
        int status;
        double warten;
        std::optional<std::string> url;
        std::optional<std::string> anzeige;
    };
    // The wait is held between 15 and 600 s and is 60 s when none is given: 5 becomes 15 and 3600
    // becomes 600. Only lower-case http and https addresses are taken. A wait given as a string
    // spoils the whole answer, its good address included, and so does the status 401.
    const std::vector<Fall> faelle = {
        {R"({"url":"https://k.example/l/x","anzeigeUrl":"k.example/l/x","neuAbfragenSek":5})", 200, 15,
         "https://k.example/l/x", "k.example/l/x"},
        {R"({"url":"https://k.example/l/y","neuAbfragenSek":3600})", 200, 600, "https://k.example/l/y", std::nullopt},
        {R"({"url":"http://k.example/l/z"})", 200, 60, "http://k.example/l/z", std::nullopt},
        {R"({"url":"ftp://k.example/l/x"})", 200, 60, std::nullopt, std::nullopt},
        {R"({"url":"HTTPS://k.example/l/x"})", 200, 60, std::nullopt, std::nullopt},
        {R"({"url":"https://k.example/l/x","neuAbfragenSek":"5"})", 200, 60, std::nullopt, std::nullopt},
        {R"({"url":"https://k.example/l/x"})", 401, 60, std::nullopt, std::nullopt},
    };
    for (const auto& fall : faelle) {
        SCOPED_TRACE(fall.body);
        PlattformRig rig;
        rig.plattform.setZuhoererLink(fall.status, fall.body);
        const double warten =
            rig.run(asio::co_spawn(rig.strand, rig.modell->zugangAbfragenEinmal(), asio::use_awaitable));
        EXPECT_EQ(warten, fall.warten);
        EXPECT_EQ(rig.modell->zuhoererURL(), fall.url);
        EXPECT_EQ(rig.modell->zuhoererAnzeige(), fall.anzeige);
    }
}

TEST(PlattformModell, TheSpeakerBridgeAnswersTheLocalAPI)
{
    PlattformRig rig;
    // Puts the model's two callbacks into the shared bridge; the rig's destructor takes them out
    // again.
    rig.run(rig.modell->brueckeVerbinden());
    auto lesen = KontoSprecherBruecke::shared().lesen();
    ASSERT_TRUE(lesen);
    const JSON lokal = JSON::parse(rig.run(lesen()));
    EXPECT_EQ(lokal["online"], false);
    EXPECT_EQ(lokal["angemeldet"], true);
    EXPECT_EQ(lokal["aktiv"], "auto");
    EXPECT_TRUE(lokal["sprecher"].empty());
    rig.io.run_for(20ms);
    // Reading the bridge in local mode must not ask the platform for its speakers.
    EXPECT_EQ(rig.anfragen("/api/v1/stimmen/sprecher"), 0u);

    rig.run(rig.modell->setWeg(PlattformModell::Weg::online));
    (void)rig.run(lesen());
    // The first read in online mode sets off the loading but may answer before the list is there,
    // so its text is ignored and the second read is checked.
    ASSERT_TRUE(rig.laufenBis([&] { return rig.modell->sprecher().size() == 2; }));
    const JSON online = JSON::parse(rig.run(lesen()));
    EXPECT_EQ(online["online"], true);
    // Fields a speaker does not have are left out instead of being sent as null: Anna has no
    // "akzent", Bert has neither voice name nor colour.
    EXPECT_EQ(online["sprecher"][0],
              (JSON{{"id", "sp_anna"}, {"name", "Anna"}, {"stimmeName", "Rachel"}, {"farbe", 2}}));
    EXPECT_EQ(online["sprecher"][1], (JSON{{"id", "sp_bert"}, {"name", "Bert"}, {"akzent", "gb"}}));

    auto waehlen = KontoSprecherBruecke::shared().waehlen();
    rig.run(waehlen("sp_bert"));
    EXPECT_EQ(rig.modell->aktiverSprecher(), "sp_bert");

    // A 403 keeps the list; "{}" empties it.
    rig.plattform.setSprecher("{}");
    rig.run(rig.modell->sprecherNeuLaden());
    EXPECT_TRUE(rig.modell->sprecher().empty());
}

TEST(PlattformModell, ASpeakerListThatCannotBeFetchedIsLoggedAndKept)
{
    PlattformRig rig;
    // The model is still set to local here: a direct reload fetches the list whatever the chosen
    // way.
    rig.run(rig.modell->sprecherNeuLaden());
    ASSERT_EQ(rig.modell->sprecher().size(), 2u);
    // Nobody listens on port 1.
    rig.basisErsatz = "https://127.0.0.1:1/";
    // Cleared so that the line found below can only come from the failed reload.
    rig.logZeilen.clear();
    rig.run(rig.modell->sprecherNeuLaden());
    EXPECT_EQ(rig.modell->sprecher().size(), 2u);
    const auto zeile = std::find_if(rig.logZeilen.begin(), rig.logZeilen.end(), [](const std::string& z) {
        return z.starts_with("Online: Sprecherliste nicht geladen: ");
    });
    EXPECT_NE(zeile, rig.logZeilen.end());
}

TEST(PlattformModell, ListeningAsAVisitorFeedsTheOutputsOfTheBroadcastsLanguages)
{
    PlattformRig rig;
    rig.sitzung->ausgangSprachen = {"en"};
    rig.plattform.setAntwort("start", R"({"type":"status","zustand":"laeuft"})");
    // The broken frame stands between two good ones of different lengths, 480 and 240 samples.
    // Both must arrive as first and second sound, which shows that the broken one is skipped and
    // does not end the listening.
    rig.plattform.setBesucherRahmen({test::FakePlattform::pcmRahmen(24000, std::vector<std::int16_t>(480, 1000)),
                                     "kaputt",
                                     test::FakePlattform::pcmRahmen(24000, std::vector<std::int16_t>(240, -1000))});
    rig.run(rig.modell->setWeg(PlattformModell::Weg::online));
    rig.run(rig.modell->starten());
    ASSERT_TRUE(rig.laufenBis([&] { return rig.modell->zuhoererURL().has_value(); }));
    ASSERT_TRUE(rig.laufenBis([&] { return rig.modell->zustand().art == Art::laeuft; }));
    // The output task's next pass switches the outputs and starts the listener.
    ASSERT_TRUE(rig.laufenBis([&] {
        // The predicate itself moves the clock on to the next pending wait, pass by pass, until a
        // listener exists. From then on the clock stands still, and only the sounds are waited
        // for.
        if (rig.uhr->nextWait() > 0 && rig.modell->hoererSprachen().empty()) rig.uhr->advance(rig.uhr->nextWait());
        return rig.sitzung->tonAnzahl() >= 2;
    }));
    EXPECT_EQ(rig.modell->hoererSprachen(), std::vector<std::string>{"en"});
    {
        // The sounds are read under the fake's mutex because they may be written from another
        // thread.
        std::lock_guard lock(rig.sitzung->tonMutex);
        EXPECT_EQ(rig.sitzung->toene[0].code, "en");
        EXPECT_EQ(rig.sitzung->toene[0].samples, 480u);
        EXPECT_EQ(rig.sitzung->toene[0].rate, 24000);
        EXPECT_EQ(rig.sitzung->toene[1].samples, 240u);
    }
    const auto besucher = rig.plattform.besucherNachrichten();
    // The order counts: the visitor first registers, then chooses the language and only then asks
    // for sound.
    ASSERT_GE(besucher.size(), 3u);
    EXPECT_EQ(plattform::text(*plattform::parse(besucher[0]), "type"), "anmelden");
    EXPECT_EQ(besucher[1], PlattformTon::sprache("en"));
    EXPECT_EQ(besucher[2], PlattformTon::tonAn());
    EXPECT_NE(std::find(rig.sitzung->aufrufe.begin(), rig.sitzung->aufrufe.end(), "ausgang online"),
              rig.sitzung->aufrufe.end());

    // After the stop the next pass switches back and ends.
    rig.run(rig.modell->stoppen());
    ASSERT_TRUE(rig.laufenBis([&] {
        if (rig.uhr->nextWait() > 0) rig.uhr->advance(rig.uhr->nextWait());
        return rig.sitzung->aufrufe.back() == "ausgang lokal" || rig.modell->hoererSprachen().empty();
    }));
    // The loop before may end on the empty list of listeners alone. This one insists that the
    // outputs were switched back to local, wherever that call stands in the list.
    ASSERT_TRUE(rig.laufenBis([&] {
        if (rig.uhr->nextWait() > 0) rig.uhr->advance(rig.uhr->nextWait());
        return std::find(rig.sitzung->aufrufe.begin(), rig.sitzung->aufrufe.end(), "ausgang lokal") !=
               rig.sitzung->aufrufe.end();
    }));
    EXPECT_TRUE(rig.modell->hoererSprachen().empty());
}

TEST(PlattformModell, ADemonstrationHasNoSessionAndSendsNoLanguages)
{
    // No session is passed to the model. The start must still go out, but without source, targets
    // or audio details, which are left out instead of being sent empty.
    PlattformRig rig(std::make_shared<PlattformEinstellungen>(), false);
    rig.run(rig.modell->starten());
    ASSERT_TRUE(rig.laufenBis([&] { return rig.plattform.senderNachrichten().size() >= 1; }));
    const auto start = plattform::parse(rig.plattform.senderNachrichten().at(0));
    EXPECT_FALSE(start->contains("quelle"));
    EXPECT_FALSE(start->contains("ziele"));
    EXPECT_FALSE(start->contains("audio"));
}

} // namespace KELVANE_FILE_LOCAL
} // namespace kelvane
