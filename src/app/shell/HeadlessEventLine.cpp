#include "app/shell/HeadlessEventLine.hpp"

#include <type_traits>
#include <variant>

#include "core/util/JSON.hpp"
#include "server/format/APIFormat.hpp"

namespace kelvane {

namespace {

template <class> inline constexpr bool headlessUnhandledCase = false;

template <class T> JSON headlessOptional(const std::optional<T>& value)
{
    return value ? json::encode(*value) : JSON(nullptr);
}

} // namespace

std::string headlessEventLine(const PipelineEvent& event)
{
    using E = PipelineEvent;
    JSON j;
    j["type"] = std::string(toString(event.kind()));
    std::visit(
        [&](const auto& c) {
            using C = std::decay_t<decltype(c)>;
            if constexpr (std::is_same_v<C, E::Partial>) {
                j["text"] = c.text;
                j["source"] = c.source.rawValue;
            } else if constexpr (std::is_same_v<C, E::Sentence>) {
                j["sentence"] = json::encode(c.value);
            } else if constexpr (std::is_same_v<C, E::Translation> || std::is_same_v<C, E::Provisional>) {
                j["seq"] = c.seq;
                j["language"] = c.language;
                j["text"] = c.text;
            } else if constexpr (std::is_same_v<C, E::TranslationFailed>) {
                j["seq"] = c.seq;
            } else if constexpr (std::is_same_v<C, E::Scene>) {
                j["scene"] = std::string(toString(c.value));
            } else if constexpr (std::is_same_v<C, E::Live> || std::is_same_v<C, E::Paused> ||
                                 std::is_same_v<C, E::SourceAuto> || std::is_same_v<C, E::Recording>) {
                j["value"] = c.value;
            } else if constexpr (std::is_same_v<C, E::Source>) {
                j["source"] = c.value.rawValue;
            } else if constexpr (std::is_same_v<C, E::InputLevel>) {
                j["level"] = c.value;
            } else if constexpr (std::is_same_v<C, E::LaneLevels>) {
                j["lanes"] = json::encode(c.value);
            } else if constexpr (std::is_same_v<C, E::InterfaceLevel>) {
                j["level"] = json::encode(c.value);
            } else if constexpr (std::is_same_v<C, E::InterfaceOutput>) {
                j["status"] = json::encode(c.value);
            } else if constexpr (std::is_same_v<C, E::ResourceLevel>) {
                j["level"] = std::string(toString(c.value));
            } else if constexpr (std::is_same_v<C, E::LanguageActive>) {
                j["code"] = c.code;
                j["active"] = c.active;
            } else if constexpr (std::is_same_v<C, E::AudioAvailable>) {
                j["code"] = c.code;
                j["available"] = c.available;
            } else if constexpr (std::is_same_v<C, E::Spoken>) {
                j["seq"] = c.seq;
                j["language"] = c.language;
                j["at"] = headlessOptional(c.at);
            } else if constexpr (std::is_same_v<C, E::Hints>) {
                j["hints"] = c.value;
            } else if constexpr (std::is_same_v<C, E::Propresenter>) {
                j["propresenter"] = json::encode(c.value);
            } else if constexpr (std::is_same_v<C, E::Cue>) {
                j["cue"] = json::encode(c.value);
            } else if constexpr (std::is_same_v<C, E::Lookahead>) {
                j["vorausschau"] = json::encode(c.value);
            } else if constexpr (std::is_same_v<C, E::Screen>) {
                j["leinwand"] = json::encode(c.value);
            } else if constexpr (std::is_same_v<C, E::Countdown>) {
                j["countdown"] = headlessOptional(c.value);
            } else if constexpr (std::is_same_v<C, E::Log>) {
                j["level"] = std::string(toString(c.level));
                j["message"] = c.message;
            } else {
                static_assert(headlessUnhandledCase<C>, "every case prints its payload");
            }
        },
        event.value);
    // The API's writer: bytes that are no UTF-8 become U+FFFD and a non-finite number null, so
    // the line keeps its type and the rest of its payload.
    return APIFormat::text(j);
}

} // namespace kelvane
