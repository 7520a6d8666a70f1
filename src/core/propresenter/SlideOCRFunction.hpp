#pragma once

#include <functional>
#include <string>

#include <boost/asio/awaitable.hpp>

namespace kelvane {

// One reading of a slide picture; the confidence runs from 0 to 1, higher is surer.
struct SlideReading {
    std::string text;
    double confidence = 0;
    bool operator==(const SlideReading&) const = default;
};

// Text recognition of one encoded picture (PNG or JPEG bytes). May fail; may be called from any
// coroutine; the work itself runs off the caller's strand.
using SlideOCRFunction = std::function<boost::asio::awaitable<SlideReading>(std::string image)>;

} // namespace kelvane
