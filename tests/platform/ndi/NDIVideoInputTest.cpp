#include "platform/ndi/NDIVideoInput.hpp"

#include <dlfcn.h>

#include <thread>

#include <gtest/gtest.h>

#include "core/edition/Edition.hpp"
#include "fakes/ChunkCollector.hpp"
#include "fakes/ManualClock.hpp"

namespace kelvane {
namespace KELVANE_FILE_LOCAL {

using test::LogRecorder;

const std::string videoGoodLibrary = std::string(KELVANE_FAKE_NDI_DIR) + "/good/libndi.so.6";

struct FakeNDIVideo {
    void (*setSources)(const char* const*, const char* const*, int);
    void (*sendVideo)(const char*, int, int, std::uint32_t, int, const std::uint8_t*, int);
    int (*queued)(const char*);
    int (*captured)();
    void (*stall)(const char*, bool);
    bool (*waitLive)(int, int, int);
    bool (*waitCalls)(int, int);
    int (*calls)();
    void (*reset)();

    static FakeNDIVideo& get()
    {
        static FakeNDIVideo fake = [] {
            void* handle = ::dlopen(videoGoodLibrary.c_str(), RTLD_NOW | RTLD_LOCAL);
            FakeNDIVideo f{};
            f.setSources = reinterpret_cast<decltype(f.setSources)>(::dlsym(handle, "fake_ndi_set_sources"));
            f.sendVideo = reinterpret_cast<decltype(f.sendVideo)>(::dlsym(handle, "fake_ndi_send_video"));
            f.queued = reinterpret_cast<decltype(f.queued)>(::dlsym(handle, "fake_ndi_video_queued"));
            f.captured = reinterpret_cast<decltype(f.captured)>(::dlsym(handle, "fake_ndi_video_captured"));
            f.stall = reinterpret_cast<decltype(f.stall)>(::dlsym(handle, "fake_ndi_stall"));
            f.waitLive = reinterpret_cast<decltype(f.waitLive)>(::dlsym(handle, "fake_ndi_wait_live"));
            f.reset = reinterpret_cast<decltype(f.reset)>(::dlsym(handle, "fake_ndi_reset"));
            f.waitCalls = reinterpret_cast<decltype(f.waitCalls)>(::dlsym(handle, "fake_ndi_wait_capture_calls"));
            f.calls = reinterpret_cast<decltype(f.calls)>(::dlsym(handle, "fake_ndi_capture_calls"));
            return f;
        }();
        return fake;
    }

    void announce(const std::string& name)
    {
        const char* names[] = {name.c_str()};
        const char* urls[] = {"10.0.0.9:5961"};
        setSources(names, urls, 1);
    }

    // A grey ramp picture in `fourCC`.
    void send(const std::string& name, int width, int height, std::uint32_t fourCC = ndi::fourCCBGRX)
    {
        const int stride = fourCC == ndi::fourCCUYVY ? width * 2 : width * 4;
        std::vector<std::uint8_t> data(static_cast<std::size_t>(stride) * height);
        for (std::size_t i = 0; i < data.size(); ++i) data[i] = static_cast<std::uint8_t>(i / 7);
        sendVideo(name.c_str(), width, height, fourCC, stride, data.data(), static_cast<int>(data.size()));
    }

    // Waits until every queued picture of `name` was captured.
    bool drained(const std::string& name)
    {
        for (int i = 0; i < 500 && queued(name.c_str()) > 0; ++i)
            std::this_thread::sleep_for(std::chrono::milliseconds(10));
        return queued(name.c_str()) == 0;
    }
};

const NDIRuntime& videoRuntime()
{
    static const NDIRuntime runtime = NDIRuntime::load({videoGoodLibrary});
    return runtime;
}

// Waits for a condition that the capture thread brings about; bounded.
template <class P> bool eventually(P predicate)
{
    for (int i = 0; i < 1000; ++i) {
        if (predicate()) return true;
        std::this_thread::sleep_for(std::chrono::milliseconds(5));
    }
    return predicate();
}

class NDIVideoTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        ASSERT_TRUE(videoRuntime().api) << videoRuntime().error.value_or("");
        fake_.reset();
    }
    void TearDown() override { EXPECT_TRUE(fake_.waitLive(0, 0, 5000)) << "a capture thread outlived its test"; }

    NDIVideoInputPtr make(std::string source, const NDIRuntime* runtime = &videoRuntime())
    {
        NDIVideoInputOptions options;
        options.runtime = runtime;
        options.clock = clock_;
        return NDIVideoInput::create(std::move(source), log_.callable(), options);
    }

    FakeNDIVideo& fake_ = FakeNDIVideo::get();
    std::shared_ptr<test::ManualClock> clock_ = std::make_shared<test::ManualClock>(1000.0);
    LogRecorder log_;
};

TEST_F(NDIVideoTest, WithoutASourceOrRuntimeNothingRuns)
{
    auto none = make("");
    none->start();
    EXPECT_EQ(none->state(), "aus");
    EXPECT_FALSE(none->latest());
    EXPECT_FALSE(none->preview());
    const NDIRuntime missing = NDIRuntime::load({"/nirgends/libndi.so.6"});
    auto lacking = make("CAM", &missing);
    lacking->start();
    lacking->start();
    EXPECT_EQ(lacking->state(), "fehlt");
    EXPECT_EQ(log_.count("NDI-Bild: Bibliothek nicht gefunden"), 2u);
    EXPECT_EQ(NDIVideoInput::receiverName(), Edition::name() + " (Bild)");
}

TEST_F(NDIVideoTest, AnalysisAndPreviewPicturesOfAFullHDSource)
{
    fake_.announce("KIRCHE (CAM 2)");
    auto input = make("KIRCHE (CAM 2)");
    input->start();
    EXPECT_EQ(input->state(), "sucht");
    EXPECT_TRUE(log_.waitFor("NDI-Bild startet: suche „KIRCHE (CAM 2)“"));
    input->preview();
    fake_.send("KIRCHE (CAM 2)", 1920, 1080);
    ASSERT_TRUE(eventually([&] { return input->latest().has_value() && input->preview().has_value(); }));
    EXPECT_EQ(input->state(), "empfaengt");
    EXPECT_TRUE(log_.waitFor("NDI-Bild: „KIRCHE (CAM 2)“ liefert 1920×1080"));
    const auto latest = *input->latest();
    EXPECT_EQ(latest.image->width, 1024);
    EXPECT_EQ(latest.image->height, 576);
    EXPECT_TRUE(latest.cropped);
    EXPECT_EQ(latest.wall, 1000.0);
    const auto preview = *input->preview();
    EXPECT_EQ(preview.image->width, 640);
    EXPECT_EQ(preview.image->height, 360);
    EXPECT_FALSE(preview.cropped);
    EXPECT_EQ(input->sourceSize(), (std::pair{1920, 1080}));

    // A narrow crop keeps its own size; the source size stays the whole picture's.
    input->setCrop(VideoCrop{50, 50, 25, 25});
    clock_->advance(0.2);
    // The pass waiting now began before the clock moved; the frame after it is stamped later.
    fake_.send("KIRCHE (CAM 2)", 1920, 1080);
    ASSERT_TRUE(fake_.drained("KIRCHE (CAM 2)"));
    fake_.send("KIRCHE (CAM 2)", 1920, 1080);
    ASSERT_TRUE(eventually([&] { return input->latest() && input->latest()->image->width == 480; }));
    EXPECT_EQ(input->latest()->image->height, 270);
    EXPECT_EQ(input->sourceSize(), (std::pair{1920, 1080}));
    input->stop();
    EXPECT_EQ(input->state(), "aus");
    EXPECT_FALSE(input->latest());
}

TEST_F(NDIVideoTest, AnotherLayoutCountsButGivesNoPicture)
{
    fake_.announce("UYVY");
    auto input = make("UYVY");
    input->start();
    for (int i = 0; i < 3; ++i) {
        fake_.send("UYVY", 640, 360, ndi::fourCCUYVY);
        ASSERT_TRUE(fake_.drained("UYVY"));
        clock_->advance(0.1);
    }
    ASSERT_TRUE(eventually([&] { return input->fps() > 0; }));
    EXPECT_EQ(input->state(), "empfaengt");
    EXPECT_FALSE(input->latest());
    input->stop();
}

TEST_F(NDIVideoTest, APreviewOnlyInputMakesNoAnalysisPictures)
{
    fake_.announce("CAM");
    auto input = make("CAM");
    input->setAnalysis(false);
    input->start();
    input->preview();
    fake_.send("CAM", 320, 180);
    ASSERT_TRUE(eventually([&] { return input->preview().has_value(); }));
    EXPECT_FALSE(input->latest());
    EXPECT_EQ(input->sourceSize(), (std::pair{320, 180}));
    input->stop();
}

TEST_F(NDIVideoTest, ThreeSecondsWithoutPicturesIsAStall)
{
    fake_.announce("CAM");
    auto input = make("CAM");
    input->start();
    fake_.send("CAM", 320, 180);
    ASSERT_TRUE(eventually([&] { return input->latest().has_value(); }));
    fake_.stall("CAM", true);
    clock_->advance(3.0);
    // A few whole passes at exactly 3 s.
    ASSERT_TRUE(fake_.waitCalls(fake_.calls() + 3, 5000));
    EXPECT_EQ(input->state(), "empfaengt");
    clock_->advance(0.1);
    ASSERT_TRUE(eventually([&] { return input->state() == "sucht"; }));
    EXPECT_FALSE(input->latest());
    EXPECT_TRUE(log_.waitFor("NDI-Bild: „CAM“ liefert seit 3 s nichts, suche erneut"));
    fake_.stall("CAM", false);
    fake_.send("CAM", 320, 180);
    ASSERT_TRUE(eventually([&] { return input->state() == "empfaengt"; }));
    EXPECT_TRUE(log_.waitForCount("NDI-Bild: „CAM“ liefert 320×180", 2));
    input->stop();
}

TEST(NDIVideoConvert, CropScaleAndRefusals)
{
    std::vector<std::uint8_t> bgrx(static_cast<std::size_t>(4 * 8 * 4));
    for (int y = 0; y < 4; ++y)
        for (int x = 0; x < 8; ++x) {
            auto* p = &bgrx[static_cast<std::size_t>((y * 8 + x) * 4)];
            p[0] = 10, p[1] = 20, p[2] = static_cast<std::uint8_t>(x * 30), p[3] = 0;
        }
    auto whole = NDIVideoInput::convert(bgrx.data(), 8, 4, 32, ndi::fourCCBGRX, 1024, VideoCrop::full);
    ASSERT_TRUE(whole);
    EXPECT_EQ(whole->width, 8);
    EXPECT_EQ(whole->pixel(3, 0)[0], 90);
    EXPECT_EQ(whole->pixel(3, 0)[1], 20);
    EXPECT_EQ(whole->pixel(3, 0)[2], 10);
    auto half = NDIVideoInput::convert(bgrx.data(), 8, 4, 32, ndi::fourCCBGRA, 4, VideoCrop::full);
    EXPECT_EQ(half->width, 4);
    EXPECT_EQ(half->height, 2);
    auto right = NDIVideoInput::convert(bgrx.data(), 8, 4, 32, ndi::fourCCBGRX, 1024, VideoCrop{50, 0, 50, 100});
    EXPECT_EQ(right->width, 4);
    EXPECT_EQ(right->pixel(0, 0)[0], 120);
    EXPECT_FALSE(NDIVideoInput::convert(bgrx.data(), 8, 4, 32, ndi::fourCCUYVY, 1024, VideoCrop::full));
    EXPECT_FALSE(NDIVideoInput::convert(bgrx.data(), 8, 4, 31, ndi::fourCCBGRX, 1024, VideoCrop::full));
    EXPECT_FALSE(NDIVideoInput::convert(nullptr, 8, 4, 32, ndi::fourCCBGRX, 1024, VideoCrop::full));
    EXPECT_FALSE(NDIVideoInput::convert(bgrx.data(), 0, 4, 32, ndi::fourCCBGRX, 1024, VideoCrop::full));
}

} // namespace KELVANE_FILE_LOCAL
} // namespace kelvane
