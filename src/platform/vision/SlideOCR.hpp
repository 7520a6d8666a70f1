#pragma once

// Text recognition of slide pictures with Tesseract 5. The work runs on a small pool of its
// own, never on the caller's strand; each pool thread keeps one loaded engine per language set,
// because loading the models costs far more than reading one thumbnail.

#include <cstdint>
#include <stdexcept>
#include <string>
#include <vector>

#include <boost/asio/awaitable.hpp>

#include "core/propresenter/SlideOCRFunction.hpp"

namespace kelvane {

class SlideOCR {
public:
    struct Result {
        // The recognised lines, joined by line feeds.
        std::string text;
        // Mean of the lines' confidences, 0…1; 0 without a line.
        double confidence = 0;
        std::int64_t lineCount = 0;
        bool operator==(const Result&) const = default;
    };

    // Empty data, or data the recognition cannot process.
    class OCRError : public std::runtime_error {
    public:
        OCRError() : std::runtime_error("Bild nicht lesbar") {}
    };

    // Tesseract's names for German and English, in order of preference.
    static const std::vector<std::string>& defaultLanguages();

    static boost::asio::awaitable<Result> recognize(std::string imageData, std::vector<std::string> languages);
    // The blocking reading itself, on the calling thread (for the pool and for benchmarks).
    static Result recognizeHere(const std::string& imageData, const std::vector<std::string>& languages);

    // recognize() with the default languages, as the ProPresenter link takes it.
    static SlideOCRFunction serviceOCR();
};

} // namespace kelvane
