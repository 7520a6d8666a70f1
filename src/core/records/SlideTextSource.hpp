#pragma once

#include <array>
#include <string_view>
#include <utility>

#include "core/util/JSONFwd.hpp"

namespace kelvane {

// Where the text of a slide came from; only `ocr` text is judged by its confidence.
enum class SlideTextSource { api, ocr, bible };

template <> struct json::EnumNames<SlideTextSource> {
    static constexpr std::array<std::pair<SlideTextSource, std::string_view>, 3> table{{
        {SlideTextSource::api, "api"},
        {SlideTextSource::ocr, "ocr"},
        {SlideTextSource::bible, "bible"},
    }};
};

} // namespace kelvane
