#include "platform/vision/SlideOCR.hpp"

#include <dlfcn.h>

#include <cstdlib>
#include <map>
#include <memory>
#include <mutex>
#include <thread>

#include <boost/asio/co_spawn.hpp>
#include <boost/asio/thread_pool.hpp>
#include <boost/asio/use_awaitable.hpp>
#include <leptonica/allheaders.h>
#include <tesseract/baseapi.h>
#include <tesseract/resultiterator.h>

#include "core/text/Text.hpp"

namespace kelvane {

namespace asio = boost::asio;

namespace {

// Two threads: a live slide and a context build may read at the same time, and Tesseract uses
// a core per reading.
asio::thread_pool& slideOCRPool()
{
    static asio::thread_pool pool(2);
    return pool;
}

std::string slideOCRLanguageSet(const std::vector<std::string>& languages)
{
    std::string joined;
    for (const auto& l : languages) {
        if (!joined.empty()) joined += '+';
        joined += l;
    }
    return joined.empty() ? std::string("deu+eng") : joined;
}

// Tesseract's OpenMP threads spin at every barrier; on a loaded machine a reading took 10 to
// 20 s instead of a fifth of one. With dynamic threads the runtime uses only the cores the load
// leaves free (a fixed thread count does not help: Tesseract names its own). Looked up at run
// time, since Tesseract brings its OpenMP runtime and we do not link it ourselves.
void slideOCRDynamicThreads()
{
    thread_local bool done = false;
    if (done) return;
    done = true;
    using SetDynamic = void (*)(int);
    if (auto set = reinterpret_cast<SetDynamic>(dlsym(RTLD_DEFAULT, "omp_set_dynamic"))) set(1);
}

tesseract::TessBaseAPI& slideOCREngine(const std::string& languages)
{
    slideOCRDynamicThreads();
    thread_local std::map<std::string, std::unique_ptr<tesseract::TessBaseAPI>> engines;
    auto& engine = engines[languages];
    if (!engine) {
        auto made = std::make_unique<tesseract::TessBaseAPI>();
        if (made->Init(nullptr, languages.c_str(), tesseract::OEM_LSTM_ONLY) != 0) throw SlideOCR::OCRError();
        // Tesseract keeps its dictionaries in a cache that is destroyed at exit before our
        // static pool: the pool's engines must be gone first, or the cache leaks what they
        // still hold. A handler registered after the cache runs before its destructor.
        static std::once_flag stopAtExit;
        std::call_once(stopAtExit, [] {
            std::atexit([] {
                slideOCRPool().stop();
                slideOCRPool().join();
            });
        });
        // A slide is a block of lines, not a page of columns.
        made->SetPageSegMode(tesseract::PSM_AUTO);
        // Tesseract's own diagnostics would go to stderr for every picture.
        made->SetVariable("debug_file", "/dev/null");
        engine = std::move(made);
    }
    return *engine;
}

struct PixDeleter {
    void operator()(Pix* pix) const { pixDestroy(&pix); }
};

} // namespace

const std::vector<std::string>& SlideOCR::defaultLanguages()
{
    static const std::vector<std::string> languages{"deu", "eng"};
    return languages;
}

SlideOCR::Result SlideOCR::recognizeHere(const std::string& imageData, const std::vector<std::string>& languages)
{
    if (imageData.empty()) throw OCRError();
    std::unique_ptr<Pix, PixDeleter> pix(
        pixReadMem(reinterpret_cast<const l_uint8*>(imageData.data()), imageData.size()));
    if (!pix) throw OCRError();
    auto& engine = slideOCREngine(slideOCRLanguageSet(languages));
    engine.SetImage(pix.get());
    // Thumbnails carry no resolution; Tesseract would warn and guess.
    engine.SetSourceResolution(96);
    if (engine.Recognize(nullptr) != 0) {
        engine.Clear();
        throw OCRError();
    }
    Result result;
    double sum = 0;
    std::unique_ptr<tesseract::ResultIterator> it(engine.GetIterator());
    if (it) {
        do {
            std::unique_ptr<char[]> raw(it->GetUTF8Text(tesseract::RIL_TEXTLINE));
            if (!raw) continue;
            const std::string line(text::trim(raw.get()));
            if (line.empty()) continue;
            if (!result.text.empty()) result.text += '\n';
            result.text += line;
            sum += it->Confidence(tesseract::RIL_TEXTLINE) / 100.0;
            ++result.lineCount;
        } while (it->Next(tesseract::RIL_TEXTLINE));
    }
    engine.Clear();
    if (result.lineCount > 0) result.confidence = sum / static_cast<double>(result.lineCount);
    return result;
}

asio::awaitable<SlideOCR::Result> SlideOCR::recognize(std::string imageData, std::vector<std::string> languages)
{
    if (imageData.empty()) throw OCRError();
    auto job = [](std::string data, std::vector<std::string> langs) -> asio::awaitable<Result> {
        co_return recognizeHere(data, langs);
    };
    // Named first (g++ 12 co_await temporaries, CONTRIBUTING.md).
    auto reading = asio::co_spawn(slideOCRPool().get_executor(), job(std::move(imageData), std::move(languages)),
                                  asio::use_awaitable);
    co_return co_await std::move(reading);
}

SlideOCRFunction SlideOCR::serviceOCR()
{
    return [](std::string image) -> asio::awaitable<SlideReading> {
        auto languages = defaultLanguages();
        auto result = co_await recognize(std::move(image), std::move(languages));
        co_return SlideReading{std::move(result.text), result.confidence};
    };
}

} // namespace kelvane
