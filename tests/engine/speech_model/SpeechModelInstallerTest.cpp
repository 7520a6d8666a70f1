/*
 * Runs the installer against a fake hub, or with install functions written in the test, and checks
 * the states it passes through, the errors it gives and the files it leaves. start() hands the
 * download to a thread and returns the running state, so waitIdle() has to come before a look at
 * the final one. Tests that need a known point inside a download hold it with two promises, one
 * telling that it has begun and one letting it go on. The hub's address travels in an environment
 * variable, which the whole process shares, so a guard sets it and puts it back.
 */
#include "engine/speech_model/SpeechModelInstaller.hpp"

#include <atomic>
#include <cstdlib>
#include <exception>
#include <future>
#include <iterator>
#include <optional>
#include <string>
#include <thread>
#include <vector>

#include <gtest/gtest.h>

#include "core/control/ControllerError.hpp"
#include "core/control/SpeechModelController.hpp"
#include "core/util/JSON.hpp"
#include "fakes/FakeHuggingFaceHub.hpp"
#include "fakes/WhisperModelWriter.hpp"
#include "platform/speech/WhisperModels.hpp"
#include "platform/system/EspeakSynthesizer.hpp"
#include "support/TestSupport.hpp"

namespace kelvane {
namespace KELVANE_FILE_LOCAL {

namespace fs = std::filesystem;

// HF_ENDPOINT for one test.
class HubEndpoint {
public:
    explicit HubEndpoint(const std::string& url)
    {
        // Copied into a string before setenv, because the pointer from getenv need not outlast a
        // change of the variable.
        if (const char* old = std::getenv("HF_ENDPOINT")) saved_ = old;
        ::setenv("HF_ENDPOINT", url.c_str(), 1);
        // A catalogue would take the place of the hub.
        if (const char* old = std::getenv("KELVANELIVE_WHISPER_MODEL_URL")) catalogue_ = old;
        ::unsetenv("KELVANELIVE_WHISPER_MODEL_URL");
    }
    // Being a destructor, this also puts the environment back when an ASSERT leaves the test
    // early.
    ~HubEndpoint()
    {
        if (saved_)
            ::setenv("HF_ENDPOINT", saved_->c_str(), 1);
        else
            ::unsetenv("HF_ENDPOINT");
        // Needs no else: the constructor removed this variable, so one that was not set before is
        // absent already.
        if (catalogue_) ::setenv("KELVANELIVE_WHISPER_MODEL_URL", catalogue_->c_str(), 1);
    }

private:
    std::optional<std::string> saved_, catalogue_;
};

// Every state the installer announced, in order.
struct Announced {
    // The callback comes from the download's thread while the test reads on its own, so both take
    // this lock.
    std::mutex mutex;
    std::vector<SpeechModelDownload> states;
    // The function returned keeps a pointer to this object, so an Announced has to be declared
    // before the installer and outlive it.
    SpeechModelInstaller::Changed callback()
    {
        return [this](const SpeechModelDownload& s) {
            std::lock_guard lock(mutex);
            states.push_back(s);
        };
    }
};

std::string smallModel(const std::string& name)
{
    // The folder lasts only as long as this function. The file is read into the returned string
    // before it goes.
    test::TempDir source;
    return test::readText(test::writeWhisperModel(source / "m.bin", {name, 8, 1, 1, 8, 1, 1, 51865}));
}

// The test models' random weights recognise nothing, so the tests of the download take every
// model; the proof's own test below gives it the real one.
const SpeechModelInstaller::Prove takeAny = [](const fs::path&) { return std::optional<std::string>{}; };

TEST(SpeechModelInstaller, OffersBaseInEightBitsAsTheStandard)
{
    const auto names = SpeechModelInstaller::Offer::speech().names();
    EXPECT_EQ(names, (std::vector<std::string>{"tiny", "base-q8_0", "base", "small"}));
    EXPECT_STREQ(SpeechModelController::standard, "base-q8_0");

    test::FakeHuggingFaceHub hub;
    hub.addFile("ggerganov/whisper.cpp", "ggml-base-q8_0.bin", smallModel("base-q8_0"));
    // Declared before the installer and so destroyed after it: the address holds for as long as
    // the installer lives.
    HubEndpoint endpoint(hub.url());
    test::TempDir dir;
    SpeechModelInstaller installer(SpeechModelInstaller::fromHub(dir.path(), takeAny),
                                   [](const SpeechModelDownload&) {});
    EXPECT_TRUE(installer.start("base-q8_0").running);
    installer.waitIdle();
    EXPECT_TRUE(installer.state().installed);
    // WhisperModels searches the folder on its own, so this shows that the file landed under a
    // name it can find, and not only that the installer says so.
    EXPECT_EQ(WhisperModels(dir.path()).find(SourceLanguage::de())->name, "base-q8_0");
}

TEST(SpeechModelInstaller, InstallsTheNamedModelFromTheHubWithItsProgress)
{
    test::FakeHuggingFaceHub hub;
    hub.addFile("ggerganov/whisper.cpp", "ggml-base.bin", smallModel("base"));
    HubEndpoint endpoint(hub.url());
    test::TempDir dir;
    Announced announced;
    SpeechModelInstaller installer(SpeechModelInstaller::fromHub(dir.path(), takeAny), announced.callback());
    EXPECT_EQ(installer.state(), SpeechModelDownload{});

    // A copy of the state at the start: it still shows `running` even if the download is over by
    // the time it is checked.
    auto begun = installer.start("base");
    EXPECT_EQ(begun.name, "base");
    EXPECT_TRUE(begun.running);
    installer.waitIdle();

    auto done = installer.state();
    EXPECT_TRUE(done.installed);
    EXPECT_FALSE(done.running);
    EXPECT_DOUBLE_EQ(done.fraction, 1.0);
    EXPECT_FALSE(done.error);
    auto found = WhisperModels(dir.path()).find(SourceLanguage::de());
    ASSERT_TRUE(found);
    EXPECT_EQ(found->name, "base");

    std::lock_guard lock(announced.mutex);
    ASSERT_GE(announced.states.size(), 3u) << "start, some progress, end";
    EXPECT_TRUE(announced.states.front().running);
    // The last word to the callback has to be the same state that a later question gives, or a
    // listener would be left with an old one.
    EXPECT_EQ(announced.states.back(), done);
    bool between = false;
    // Strict bounds, since a state at exactly 0 or 1 could be the start or the end and would show
    // no progress in between.
    for (const auto& s : announced.states)
        if (s.running && s.fraction > 0 && s.fraction < 1) between = true;
    EXPECT_TRUE(between) << "a fraction between 0 and 1 while it runs";
}

TEST(SpeechModelInstaller, AnUnreachableHubIsAClearErrorAndTheModelInUseStays)
{
    test::TempDir dir;
    // The model in use, there before the download is tried; it has to be found unchanged
    // afterwards.
    test::writeWhisperModel(dir / "ggml-tiny.bin", {"tiny", 8, 1, 1, 8, 1, 1, 51865});
    // Nothing listens on the discard port.
    HubEndpoint endpoint("http://127.0.0.1:9");
    SpeechModelInstaller installer(SpeechModelInstaller::fromHub(dir.path()));
    installer.start("base");
    installer.waitIdle();

    auto failed = installer.state();
    EXPECT_FALSE(failed.installed);
    EXPECT_FALSE(failed.running);
    ASSERT_TRUE(failed.error);
    // The address set above is part of the text; the detail that follows it is left open.
    EXPECT_TRUE(failed.error->starts_with("Hugging Face (http://127.0.0.1:9) nicht erreichbar")) << *failed.error;
    auto found = WhisperModels(dir.path()).find(SourceLanguage::de());
    ASSERT_TRUE(found);
    EXPECT_EQ(found->name, "tiny");
    EXPECT_FALSE(fs::exists(dir / "ggml-base.bin"));
}

// A model that passes the structural check but recognises nothing (random weights) does not
// replace the one in use: its decode of the spoken sentence holds none of its words.
TEST(SpeechModelInstaller, AModelThatRecognisesNothingDoesNotReplaceTheOneInUse)
{
    // The proof needs its sentence spoken, so without an English voice the test is skipped and not
    // counted as failed.
    if (EspeakSynthesizer::installedVoices({"en"}).empty()) GTEST_SKIP() << "espeak-ng has no English voice";
    test::FakeHuggingFaceHub hub;
    hub.addFile("ggerganov/whisper.cpp", "ggml-base.bin", smallModel("base"));
    HubEndpoint endpoint(hub.url());
    test::TempDir dir;
    test::writeWhisperModel(dir / "ggml-tiny.bin", {"tiny", 8, 1, 1, 8, 1, 1, 51865});
    // Without takeAny, unlike the tests of the download: fromHub then uses its own proof, which is
    // what turns this model down.
    SpeechModelInstaller installer(SpeechModelInstaller::fromHub(dir.path()));
    installer.start("base");
    installer.waitIdle();

    const auto failed = installer.state();
    EXPECT_FALSE(failed.installed);
    ASSERT_TRUE(failed.error);
    EXPECT_TRUE(failed.error->starts_with("Whisper-Modell ggml-base.bin erkennt den Probesatz nicht")) << *failed.error;
    EXPECT_TRUE(failed.error->ends_with("; das bisherige Modell bleibt in Gebrauch")) << *failed.error;
    EXPECT_FALSE(fs::exists(dir / "ggml-base.bin"));
    EXPECT_EQ(WhisperModels(dir.path()).find(SourceLanguage::de())->name, "tiny");
    // A default directory_iterator is the end, so the distance is the number of entries. A partial
    // file left under any other name would make it 2.
    EXPECT_EQ(std::distance(fs::directory_iterator(dir.path()), fs::directory_iterator()), 1) << "only ggml-tiny.bin";
}

TEST(SpeechModelInstaller, OneDownloadAtATime)
{
    std::promise<void> release;
    // A shared future stays ready once set: it holds "small" until the release, and the later
    // "tiny" passes the same wait at once.
    auto released = release.get_future().share();
    // Written by the download's thread and read only after waitIdle(), so it needs no lock.
    std::vector<std::string> asked;
    SpeechModelInstaller installer([&](const std::string& name, const SpeechModelInstaller::Progress& progress) {
        asked.push_back(name);
        progress(0.5);
        released.wait();
    });
    EXPECT_TRUE(installer.start("small").running);
    // The same name again is the running download, another one is refused, and neither starts one.
    EXPECT_TRUE(installer.start("small").running);
    // EXPECT_THROW would check the type alone; here the kind and the text of the error count as
    // well.
    try {
        installer.start("tiny");
        ADD_FAILURE() << "a second download started";
    } catch (const ControllerError& e) {
        EXPECT_EQ(e.kind(), ControllerError::Kind::badRequest);
        EXPECT_EQ(e.text(), "Sprachmodell small wird gerade geladen");
    }
    release.set_value();
    installer.waitIdle();
    EXPECT_EQ(asked, std::vector<std::string>{"small"});
    EXPECT_TRUE(installer.state().installed);

    // Afterwards the next one may run.
    installer.start("tiny");
    installer.waitIdle();
    EXPECT_EQ(asked, (std::vector<std::string>{"small", "tiny"}));
}

TEST(SpeechModelInstaller, AnInstallerGoneDuringADownloadStopsItAndTellsNobody)
{
    std::promise<void> release;
    auto released = release.get_future().share();
    std::promise<void> begun;
    // Tells how the install ended: nothing if the second progress call returned, the error's text
    // if it threw.
    std::promise<std::optional<std::string>> ended;
    auto endedText = ended.get_future();
    std::atomic<int> told{0};
    {
        // The block destroys the installer while its install still waits for the release, which
        // comes only afterwards. A destructor that waited for the install to finish would hang
        // here.
        SpeechModelInstaller installer(
            [&](const std::string&, const SpeechModelInstaller::Progress& progress) {
                progress(0.1);
                begun.set_value();
                released.wait();
                // Catches only to note the text and then throws on, so the installer's thread
                // meets the end as it would without the test.
                try {
                    progress(0.2); // the next piece of the download
                    ended.set_value(std::nullopt);
                } catch (const std::exception& e) {
                    ended.set_value(std::string(e.what()));
                    throw;
                }
            },
            [&](const SpeechModelDownload&) { ++told; });
        installer.start("base");
        begun.get_future().wait();
    }
    // Taken before the release, while the install is still held; from here on the count may not
    // grow.
    const int toldBefore = told.load();
    release.set_value();
    // get() waits until the thread has set its result, so the test goes on only after the stopped
    // progress call.
    EXPECT_EQ(endedText.get(), std::optional<std::string>("Sprachmodell base abgebrochen"));
    // The thread's last state change (the end) would come right after the install: give it
    // the chance to run, it must not call back into a session that is gone.
    std::this_thread::yield();
    EXPECT_EQ(told.load(), toldBefore);
}

TEST(SpeechModelInstaller, ACancelStopsTheDownloadAtItsNextPieceAsNoFailureAndTheNextGoStartsAgain)
{
    std::promise<void> release;
    auto released = release.get_future().share();
    std::promise<void> begun;
    std::atomic<int> installs{0};
    Announced announced;
    SpeechModelInstaller installer(
        [&](const std::string&, const SpeechModelInstaller::Progress& progress) {
            if (++installs > 1) return; // the second go, resumed, ends at once
            progress(0.3);
            begun.set_value();
            released.wait();
            progress(0.4); // the next piece of the download
        },
        announced.callback());
    // It must leave nothing behind either: a stop remembered from here would end the next download
    // at its 0.3, and `begun` would never be set.
    installer.cancel(); // nothing runs: nothing to stop
    installer.start("base");
    begun.get_future().wait();
    // Returns while the install is still held. The stop takes effect at the progress call after
    // the release.
    installer.cancel();
    release.set_value();
    installer.waitIdle();
    const auto stopped = installer.state();
    EXPECT_FALSE(stopped.running);
    EXPECT_FALSE(stopped.installed);
    EXPECT_TRUE(stopped.cancelled);
    EXPECT_EQ(stopped.error, std::nullopt) << "a stop of one's own is no failure";
    // The 0.4 of the stopped call is not taken over; the last fraction before the stop remains.
    EXPECT_DOUBLE_EQ(stopped.fraction, 0.3);
    EXPECT_TRUE(JSON(stopped).at("cancelled").get<bool>());

    installer.start("base");
    installer.waitIdle();
    const auto done = installer.state();
    EXPECT_TRUE(done.installed);
    EXPECT_FALSE(done.cancelled);
    // In the JSON the field is left out when it is false, not written as false.
    EXPECT_FALSE(JSON(done).contains("cancelled"));
    EXPECT_EQ(installs.load(), 2);
}

TEST(SpeechModelInstaller, OnlyTheOfferedNamesAreTaken)
{
    bool called = false;
    SpeechModelInstaller installer([&](const std::string&, const SpeechModelInstaller::Progress&) { called = true; });
    // Empty, unknown, with a path in front, and with a space behind: names have to match an
    // offered one exactly, with no trimming.
    for (const char* name : {"", "huge", "../base", "base "})
        EXPECT_THROW(installer.start(name), ControllerError) << name;
    EXPECT_FALSE(called);
    // A refused name leaves no trace: the state is still the one from before any start.
    EXPECT_EQ(installer.state(), SpeechModelDownload{});
}

TEST(SpeechModelInstaller, AnOfferOfItsOwnNamesItsModelsAndItsNoun)
{
    std::vector<std::string> installed;
    // The offer reads this list anew whenever it is asked, so clearing it later changes what
    // start() accepts.
    std::vector<std::string> offered{"hub/de-fr"};
    SpeechModelInstaller installer(
        [&](const std::string& name, const SpeechModelInstaller::Progress& progress) {
            progress(0.5);
            installed.push_back(name);
        },
        {}, SpeechModelInstaller::Offer{[&] { return offered; }, "Übersetzungsmodell"});
    try {
        installer.start("base");
        ADD_FAILURE() << "a recognizer's name is no translation model";
    } catch (const ControllerError& e) {
        // The names on offer follow in brackets; once the list is empty, a phrase takes their
        // place.
        EXPECT_STREQ(e.what(), "Unbekanntes Übersetzungsmodell: base (hub/de-fr)");
    }
    EXPECT_TRUE(installer.start("hub/de-fr").running);
    installer.waitIdle();
    EXPECT_TRUE(installer.state().installed);
    // The refused "base" is not in the list, so it never reached the install.
    EXPECT_EQ(installed, std::vector<std::string>{"hub/de-fr"});

    offered.clear();
    try {
        // The model was installed a moment ago and is refused all the same: start() goes by what
        // is offered now, not by what was loaded before.
        installer.start("hub/de-fr");
        ADD_FAILURE() << "nothing is offered any more";
    } catch (const ControllerError& e) {
        EXPECT_STREQ(e.what(), "Unbekanntes Übersetzungsmodell: hub/de-fr (keines angeboten)");
    }
}

} // namespace KELVANE_FILE_LOCAL
} // namespace kelvane
