#pragma once

#include <array>
#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <type_traits>
#include <utility>
#include <variant>
#include <vector>

#include "core/records/CountdownState.hpp"
#include "core/records/Cue.hpp"
#include "core/records/InterfaceLevel.hpp"
#include "core/records/InterfaceOutputStatus.hpp"
#include "core/records/LaneLevel.hpp"
#include "core/records/LogLevel.hpp"
#include "core/records/LookaheadPause.hpp"
#include "core/records/ProPresenterStatus.hpp"
#include "core/records/ResourceLevel.hpp"
#include "core/records/Scene.hpp"
#include "core/records/ScreenState.hpp"
#include "core/records/Sentence.hpp"
#include "core/records/SourceLanguage.hpp"

namespace kelvane {

namespace pipeline_event_detail {
template <class T, class V> struct IsAlternative : std::false_type {};
template <class T, class... Ts> struct IsAlternative<T, std::variant<Ts...>>
    : std::bool_constant<(std::is_same_v<T, Ts> || ...)> {};
} // namespace pipeline_event_detail

// What subscribers (user interface, web broadcaster, API event stream) learn about a running
// service. A plain value: it is copied across threads, never shared. It has no JSON form of its
// own; the web API renders it.
//
// Each case is a struct; cases with one unlabelled payload hold it in `value`.
struct PipelineEvent {
    // The partial transcript of the utterance being heard.
    struct Partial {
        std::string text;
        SourceLanguage source;
        bool operator==(const Partial&) const = default;
    };
    // A sentence was committed.
    struct Sentence {
        kelvane::Sentence value;
        bool operator==(const Sentence&) const = default;
    };
    struct Translation {
        std::int64_t seq = 0;
        std::string language;
        std::string text;
        // The test translator's marked source text: what the readers see, but no translation.
        bool testTranslator = false;
        bool operator==(const Translation&) const = default;
    };
    struct TranslationFailed {
        std::int64_t seq = 0;
        bool operator==(const TranslationFailed&) const = default;
    };
    // Interim translation of the partial text; an empty text clears the reader's line.
    struct Provisional {
        std::int64_t seq = 0;
        std::string language;
        std::string text;
        bool operator==(const Provisional&) const = default;
    };
    struct Scene {
        kelvane::Scene value = kelvane::Scene::sermon;
        // Only the visitors' pages change: the sound gate shows them the song, or the sermon
        // again; the operator's scene stays.
        bool visitorsOnly = false;
        bool operator==(const Scene&) const = default;
    };
    // Went live (true) or ended (false).
    struct Live {
        bool value = false;
        bool operator==(const Live&) const = default;
    };
    struct Paused {
        bool value = false;
        bool operator==(const Paused&) const = default;
    };
    struct Source {
        SourceLanguage value;
        bool operator==(const Source&) const = default;
    };
    // 0 to 1 on the scale of AudioChunk::peak; 0 when the input monitor stops.
    struct InputLevel {
        double value = 0;
        bool operator==(const InputLevel&) const = default;
    };
    // One element per lane.
    struct LaneLevels {
        std::vector<LaneLevel> value;
        bool operator==(const LaneLevels&) const = default;
    };
    struct InterfaceLevel {
        kelvane::InterfaceLevel value;
        bool operator==(const InterfaceLevel&) const = default;
    };
    struct InterfaceOutput {
        InterfaceOutputStatus value;
        bool operator==(const InterfaceOutput&) const = default;
    };
    struct ResourceLevel {
        kelvane::ResourceLevel value = kelvane::ResourceLevel::green;
        bool operator==(const ResourceLevel&) const = default;
    };
    // The text output of a language was switched on or off.
    struct LanguageActive {
        std::string code;
        bool active = false;
        bool operator==(const LanguageActive&) const = default;
    };
    // The audio stream of a language became available or unavailable.
    struct AudioAvailable {
        std::string code;
        bool available = false;
        bool operator==(const AudioAvailable&) const = default;
    };
    // The first audio of sentence `seq` went out; `at` as in SentenceTimestamps::audioAt.
    struct Spoken {
        std::int64_t seq = 0;
        std::string language;
        std::optional<double> at;
        bool operator==(const Spoken&) const = default;
    };
    struct Recording {
        bool value = false;
        bool operator==(const Recording&) const = default;
    };
    // The new translation hints text.
    struct Hints {
        std::string value;
        bool operator==(const Hints&) const = default;
    };
    struct Propresenter {
        ProPresenterStatus value;
        bool operator==(const Propresenter&) const = default;
    };
    struct SourceAuto {
        bool value = false;
        bool operator==(const SourceAuto&) const = default;
    };
    struct Cue {
        kelvane::Cue value;
        bool operator==(const Cue&) const = default;
    };
    struct Lookahead {
        LookaheadPause value;
        bool operator==(const Lookahead&) const = default;
    };
    struct Screen {
        ScreenState value;
        bool operator==(const Screen&) const = default;
    };
    // Absent when there is no countdown.
    struct Countdown {
        std::optional<CountdownState> value;
        bool operator==(const Countdown&) const = default;
    };
    struct Log {
        LogLevel level = LogLevel::info;
        std::string message;
        bool operator==(const Log&) const = default;
    };

    // The cases in declaration order.
    using Value = std::variant<Partial, Sentence, Translation, TranslationFailed, Provisional, Scene, Live, Paused,
                               Source, InputLevel, LaneLevels, InterfaceLevel, InterfaceOutput, ResourceLevel,
                               LanguageActive, AudioAvailable, Spoken, Recording, Hints, Propresenter, SourceAuto, Cue,
                               Lookahead, Screen, Countdown, Log>;

    enum class Kind {
        partial,
        sentence,
        translation,
        translationFailed,
        provisional,
        scene,
        live,
        paused,
        source,
        inputLevel,
        laneLevels,
        interfaceLevel,
        interfaceOutput,
        resourceLevel,
        languageActive,
        audioAvailable,
        spoken,
        recording,
        hints,
        propresenter,
        sourceAuto,
        cue,
        lookahead,
        screen,
        countdown,
        log,
    };

    Value value;

    // Implicit from any case, so `PipelineEvent e = PipelineEvent::Live{true};` reads naturally.
    template <class C>
        requires pipeline_event_detail::IsAlternative<std::remove_cvref_t<C>, Value>::value
    PipelineEvent(C&& c) : value(std::forward<C>(c))
    {
    }

    Kind kind() const { return static_cast<Kind>(value.index()); }

    template <class C> bool is() const { return std::holds_alternative<C>(value); }
    // The payload when the event is of case C, else nullptr.
    template <class C> const C* get() const { return std::get_if<C>(&value); }

    // Same case with equal payloads.
    bool operator==(const PipelineEvent&) const = default;
};

template <> struct json::EnumNames<PipelineEvent::Kind> {
    using K = PipelineEvent::Kind;
    static constexpr std::array<std::pair<K, std::string_view>, 26> table{{
        {K::partial, "partial"},
        {K::sentence, "sentence"},
        {K::translation, "translation"},
        {K::translationFailed, "translationFailed"},
        {K::provisional, "provisional"},
        {K::scene, "scene"},
        {K::live, "live"},
        {K::paused, "paused"},
        {K::source, "source"},
        {K::inputLevel, "inputLevel"},
        {K::laneLevels, "laneLevels"},
        {K::interfaceLevel, "interfaceLevel"},
        {K::interfaceOutput, "interfaceOutput"},
        {K::resourceLevel, "resourceLevel"},
        {K::languageActive, "languageActive"},
        {K::audioAvailable, "audioAvailable"},
        {K::spoken, "spoken"},
        {K::recording, "recording"},
        {K::hints, "hints"},
        {K::propresenter, "propresenter"},
        {K::sourceAuto, "sourceAuto"},
        {K::cue, "cue"},
        {K::lookahead, "vorausschau"},
        {K::screen, "leinwand"},
        {K::countdown, "countdown"},
        {K::log, "log"},
    }};
};

static_assert(std::variant_size_v<PipelineEvent::Value> == 26);
static_assert(std::is_same_v<std::variant_alternative_t<25, PipelineEvent::Value>, PipelineEvent::Log>);

} // namespace kelvane
