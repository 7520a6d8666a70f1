// The recognizer model installed by name in the running session: its download in the status
// document, the setting that names it once it is there, and a failure that leaves the model in
// use named as it was.
#include <condition_variable>
#include <mutex>
#include <stdexcept>

#include <gtest/gtest.h>

#include "core/control/ControllerError.hpp"
#include "core/control/SpeechModelController.hpp"
#include "core/util/JSON.hpp"
#include "engine/AreaRole.hpp"
#include "engine/SessionRig.hpp"
#include "engine/session/LiveSession.hpp"
#include "engine/speech_model/SessionSpeechModel.hpp"
#include "support/TestSupport.hpp"

namespace kelvane {
namespace KELVANE_FILE_LOCAL {

using test::SessionRig;

// An install that reports half its bytes, then waits until the test lets it end, with an
// error or without.
struct HeldInstall {
    // Guards the two flags and the failure text. Both directions share one condition variable, so
    // each wait checks its own flag and each change notifies all.
    std::mutex mutex;
    std::condition_variable changed;
    bool halfWay = false;
    bool released = false;
    std::optional<std::string> failure;

    // Blocks its thread until release, so it has to run on another thread than the test, which
    // itself blocks in waitHalfWay. The half is reported before halfWay is set, so a test that has
    // passed waitHalfWay knows the report was made.
    void operator()(const std::string&, const std::function<void(double)>& progress)
    {
        progress(0.5);
        std::unique_lock lock(mutex);
        halfWay = true;
        changed.notify_all();
        // The predicate also covers a release that came before this wait: the flag is then already
        // set and the install goes straight on.
        changed.wait(lock, [&] { return released; });
        if (failure) throw std::runtime_error(*failure);
        // The last report runs without the mutex, so the callback cannot hold up a thread in
        // release or waitHalfWay.
        lock.unlock();
        progress(1.0);
    }
    void waitHalfWay()
    {
        std::unique_lock lock(mutex);
        changed.wait(lock, [&] { return halfWay; });
    }
    // Each call replaces the failure: the plain call clears it and lets the install succeed, a
    // text makes it throw that text. The flag stays set, so a further call is harmless once the
    // install has ended.
    void release(std::optional<std::string> error = {})
    {
        std::lock_guard lock(mutex);
        failure = std::move(error);
        released = true;
        changed.notify_all();
    }
};

struct ModelSession {
    SessionRig rig;
    std::shared_ptr<HeldInstall> install = std::make_shared<HeldInstall>();

    explicit ModelSession(const std::string& settings = "")
    {
        rig.build(settings, [&](LiveSessionConfig& c) {
            // The callback holds its own shared pointer instead of reaching through this, so the
            // held install lives as long as any copy of the callback does.
            c.speechModelInstall = [install = install](const std::string& name,
                                                       const std::function<void(double)>& progress) {
                (*install)(name, progress);
            };
        });
    }
    // Runs before the members are destroyed, so an install still waiting is let go even when a
    // failed ASSERT left the test early. Without it that thread would wait forever.
    ~ModelSession() { install->release(); }

    SessionInfo status()
    {
        SessionInfo info;
        rig.onSession([&] { info = rig.probe().statusSnapshot(); });
        return info;
    }
    // Returns while the install is still held, as the tests release it only afterwards. A refusal
    // reaches the caller as a ControllerError.
    void ask(const std::string& name)
    {
        rig.await([&]() -> boost::asio::awaitable<void> {
            co_await rig.session->roles().get<SpeechModelController>()->installSpeechModel(name);
        });
    }
    // Until the download's end has reached the session (its hint, its setting).
    bool ended()
    {
        // The end of the download alone is not enough: success also needs its log line, for "tiny"
        // the one starting "Sprachmodell tiny installiert", and failure needs a system hint.
        return rig.runUntil([&] {
            const auto info = status();
            return info.modelDownload && !info.modelDownload->running && !rig.logMessages().empty() &&
                   (rig.logged("Sprachmodell " + info.modelDownload->name +
                               " installiert, gilt ab dem nächsten Start des Zuhörens") ||
                    !info.systemHints.empty());
        });
    }
};

TEST(LiveSessionSpeechModel, TheStatusFollowsTheDownloadAndTheSettingNamesTheModelOnceItIsThere)
{
    ModelSession m;
    EXPECT_FALSE(m.status().modelDownload);
    EXPECT_FALSE(m.status().speechModel);

    m.ask("tiny");
    m.install->waitHalfWay();
    // Polled, because the report comes from the install's thread and may reach the status later
    // than waitHalfWay returns. 0.5 is exact in binary, so comparing with == is sound.
    ASSERT_TRUE(m.rig.runUntil([&] {
        auto d = m.status().modelDownload;
        return d && d->fraction == 0.5;
    }));
    const auto underWay = m.status();
    EXPECT_EQ(underWay.modelDownload,
              (SpeechModelDownload{.name = "tiny", .fraction = 0.5, .running = true, .installed = false, .error = {}}));
    // Not named before it is there: the recognizer would not find it.
    EXPECT_FALSE(underWay.speechModel);
    EXPECT_EQ(m.rig.session->settings().whisperModel, "");
    JSON document = underWay;
    EXPECT_EQ(document["modelDownload"]["name"], "tiny");
    EXPECT_EQ(document["modelDownload"]["running"], true);

    m.install->release();
    ASSERT_TRUE(m.ended());
    const auto done = m.status();
    EXPECT_EQ(done.modelDownload,
              (SpeechModelDownload{.name = "tiny", .fraction = 1, .running = false, .installed = true, .error = {}}));
    EXPECT_EQ(done.speechModel, "tiny");
    EXPECT_EQ(m.rig.session->settings().whisperModel, "tiny");
    // The name has to be in the settings file as well as in the running session's settings.
    EXPECT_EQ(JSON::parse(test::readText(m.rig.dir / "settings.json"))["whisperModel"], "tiny");
    EXPECT_EQ(json::encode(done)["speechModel"], "tiny");
}

TEST(LiveSessionSpeechModel, AFailedDownloadKeepsTheNamedModelAndSaysWhy)
{
    ModelSession m(R"({"whisperModel": "base"})");
    EXPECT_EQ(m.status().speechModel, "base");
    m.ask("small");
    m.install->waitHalfWay();
    // One at a time: another name is refused with the running one's name, the same is answered.
    try {
        // The install for "small" is still held here, so this request is certain to meet a running
        // download.
        m.ask("tiny");
        ADD_FAILURE() << "a second download was taken";
    } catch (const ControllerError& e) {
        EXPECT_EQ(e.kind(), ControllerError::Kind::badRequest);
        EXPECT_EQ(e.text(), "Sprachmodell small wird gerade geladen");
    }
    EXPECT_NO_THROW(m.ask("small"));

    const std::string why = "Hugging Face (http://127.0.0.1:9) nicht erreichbar: Connection refused";
    // The text travels through the exception into the download's error unchanged, and into the
    // hint behind a prefix naming the model.
    m.install->release(why);
    ASSERT_TRUE(m.ended());
    const auto after = m.status();
    ASSERT_TRUE(after.modelDownload);
    EXPECT_FALSE(after.modelDownload->running);
    EXPECT_FALSE(after.modelDownload->installed);
    EXPECT_EQ(after.modelDownload->error, why);
    EXPECT_EQ(after.speechModel, "base");
    EXPECT_EQ(m.rig.session->settings().whisperModel, "base");
    EXPECT_EQ(after.systemHints, std::vector<std::string>{"Sprachmodell small nicht geladen: " + why});
}

TEST(LiveSessionSpeechModel, TheRoleIsTheAreaAndAnswersACallerOffTheStrand)
{
    ModelSession m;
    const auto role = m.rig.session->roles().get<SpeechModelController>();
    EXPECT_TRUE(test::isTheArea<SessionSpeechModel>(role, m.rig.session));
    SpeechModelDownload state;
    // A name that differs from the default, so the comparison at the end passes only if the answer
    // really overwrote it.
    state.name = "not asked yet";
    test::runOffStrand(
        m.rig.io.get_executor(),
        [&]() -> boost::asio::awaitable<void> { state = co_await role->speechModelDownload(); },
        [&](const auto& done) {
            while (!done()) m.rig.step();
        });
    EXPECT_EQ(state, SpeechModelDownload{});
}

} // namespace KELVANE_FILE_LOCAL
} // namespace kelvane
