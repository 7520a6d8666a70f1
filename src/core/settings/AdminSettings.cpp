#include "core/settings/AdminSettings.hpp"

#include <algorithm>
#include <cmath>
#include <functional>
#include <limits>
#include <utility>
#include <vector>

#include "core/edition/Edition.hpp"
#include "core/net/GuestNetError.hpp"
#include "core/net/TunnelHelper.hpp"
#include "core/settings/PlatformLanguages.hpp"
#include "core/text/Text.hpp"
#include "core/util/JSON.hpp"

namespace kelvane {

namespace adminDocument {
namespace {

constexpr double numberLimit = 1'000'000'000.0;
constexpr std::array<std::string_view, 5> macMale{"M1", "M2", "M3", "M4", "M5"};
constexpr std::array<std::string_view, 5> macFemale{"F1", "F2", "F3", "F4", "F5"};
constexpr std::array<std::string_view, 4> engines{"fake", "apple", "claude", "konto"};
constexpr std::array<std::string_view, 3> audioKinds{"device", "ndi", "replay"};
constexpr std::array<std::string_view, 3> ruleStates{"speaker", "male", "female"};
constexpr std::size_t voiceIDLimit = 80;
constexpr std::size_t folderLimit = 1024;
constexpr std::int64_t highestPort = 65535;

// What a key's rule is handed: its value in the sent document (null when the key is absent
// from a section that is there), the object it stands in, and the time of the merge.
struct Sent {
    const JSON* value;
    const JSON& section;
    double now;
};

// Where a member stands: the sections around it, outermost first, then its key.
using Path = std::vector<std::string_view>;

// One member of the document: where it stands, the value the record shows there, and the
// rule by which a sent value changes the record. A member without a rule is read-only; a rule
// without a shown value belongs to its whole section.
struct Key {
    Path path;
    std::function<JSON(const AppSettings&)> show;
    std::function<void(const Sent&, AppSettings&)> apply;
};

template <std::size_t N> bool oneOf(const std::array<std::string_view, N>& list, std::string_view value)
{
    return std::find(list.begin(), list.end(), value) != list.end();
}

template <std::size_t N> JSON textList(const std::array<std::string_view, N>& list)
{
    JSON out = JSON::array();
    for (auto v : list) out.push_back(std::string(v));
    return out;
}

JSON pair(double lower, double upper) { return JSON::array({lower, upper}); }

std::size_t characters(const std::string& s) { return text::graphemeCount(s); }

// Reading sent values leniently: anything of the wrong type reads as absent.

const JSON* sectionOf(const JSON& document, std::string_view key)
{
    const JSON* s = json::member(document, key);
    return s && s->is_object() ? s : nullptr;
}

template <class T> std::optional<T> as(const JSON* value)
{
    if (!value || value->is_null()) return std::nullopt;
    try {
        return json::decode<T>(*value);
    } catch (const DecodeError&) {
        return std::nullopt;
    }
}

std::optional<double> number(const JSON* value)
{
    if (!value || !value->is_number()) return std::nullopt;
    const double d = value->get<double>();
    if (!std::isfinite(d)) return std::nullopt;
    return std::clamp(d, -numberLimit, numberLimit);
}

// Cut towards zero.
std::optional<std::int64_t> whole(const JSON* value)
{
    auto d = number(value);
    if (!d) return std::nullopt;
    return static_cast<std::int64_t>(std::trunc(*d));
}

// Only an exactly integral number.
std::optional<std::int64_t> integral(const JSON* value)
{
    auto d = number(value);
    if (!d || std::trunc(*d) != *d) return std::nullopt;
    return static_cast<std::int64_t>(*d);
}

template <class T> void set(std::optional<T> value, T& target)
{
    if (value) target = std::move(*value);
}

double roundTo(double x, double step) { return std::round(x / step) * step; }

// Keeps word -> spoken form pairs whose word is not blank.
std::optional<AppSettings::PronunciationList> pronunciationList(const JSON& value)
{
    if (!value.is_object()) return std::nullopt;
    AppSettings::PronunciationList out;
    for (const auto& [word, spoken] : value.items()) {
        if (!spoken.is_string()) continue;
        std::string w(text::trim(word));
        std::string s(text::trim(spoken.get<std::string>()));
        if (w.empty() || s.empty() || characters(w) > 80 || characters(s) > 200) continue;
        out[w] = s;
    }
    return out;
}

// The kinds of keys; `at` is a member pointer or a projection (auto& s) -> auto&.

Key shown(Path path, std::function<JSON(const AppSettings&)> show) { return {std::move(path), std::move(show), {}}; }

template <class At> JSON showMember(const AppSettings& s, At at) { return JSON(std::invoke(at, s)); }

template <class T, class At, class Accept>
Key checked(Path path, At at, std::function<std::optional<T>(const JSON*)> read, Accept accept)
{
    return {std::move(path), [at](const AppSettings& s) { return showMember(s, at); },
            [at, read = std::move(read), accept](const Sent& sent, AppSettings& s) {
                if (auto v = read(sent.value)) set(accept(std::move(*v)), std::invoke(at, s));
            }};
}

template <class T> std::optional<T> asIs(T value) { return value; }

template <class At> Key flag(Path path, At at) { return checked<bool>(std::move(path), at, as<bool>, asIs<bool>); }

template <class At> Key plainText(Path path, At at)
{
    return checked<std::string>(std::move(path), at, as<std::string>, asIs<std::string>);
}

template <class At, class Accept> Key textIf(Path path, At at, Accept accept)
{
    return checked<std::string>(std::move(path), at, as<std::string>, [accept](std::string v) {
        return accept(v) ? std::optional<std::string>(std::move(v)) : std::nullopt;
    });
}

template <std::size_t N> auto listed(const std::array<std::string_view, N>& list)
{
    return [&list](const std::string& v) { return oneOf(list, v); };
}

bool notEmpty(const std::string& v) { return !v.empty(); }

auto atMost(std::size_t limit)
{
    return [limit](const std::string& v) { return characters(v) <= limit; };
}

template <class At> Key trimmedText(Path path, At at, std::size_t limit)
{
    return checked<std::string>(std::move(path), at, as<std::string>, [limit](std::string v) {
        return characters(v) <= limit ? std::optional<std::string>(text::trim(v)) : std::nullopt;
    });
}

template <class At, class Adjust> Key numberKey(Path path, At at, Adjust adjust)
{
    return checked<double>(std::move(path), at, number,
                           [adjust](double v) -> std::optional<double> { return adjust(v); });
}

template <class At> Key plainNumber(Path path, At at)
{
    return checked<double>(std::move(path), at, number, asIs<double>);
}

template <class At> Key numberIn(Path path, At at, double lower, double upper)
{
    return numberKey(std::move(path), at, [lower, upper](double v) { return std::clamp(v, lower, upper); });
}

template <class At> Key positiveNumber(Path path, At at)
{
    return numberKey(std::move(path), at, [](double v) { return v > 0 ? std::optional<double>(v) : std::nullopt; });
}

// Rounded to whole seconds, then into its range.
template <class At> Key secondsIn(Path path, At at, AppSettings::Range range)
{
    return numberKey(std::move(path), at,
                     [range](double v) { return std::clamp(std::round(v), range.lower, range.upper); });
}

template <class At> Key wholeIn(Path path, At at, std::int64_t lower, std::int64_t upper)
{
    return checked<std::int64_t>(std::move(path), at, whole, [lower, upper](std::int64_t v) {
        return std::optional<std::int64_t>(std::clamp(v, lower, upper));
    });
}

template <class At> Key count(Path path, At at)
{
    return wholeIn(std::move(path), at, 0, std::numeric_limits<std::int64_t>::max());
}

// A port out of range keeps the old one rather than the nearest.
template <class At> Key port(Path path, At at, std::function<std::optional<std::int64_t>(const JSON*)> read)
{
    return checked<std::int64_t>(std::move(path), at, std::move(read), [](std::int64_t v) {
        return v >= 1 && v <= highestPort ? std::optional<std::int64_t>(v) : std::nullopt;
    });
}

template <class At> Key texts(Path path, At at)
{
    return checked<std::vector<std::string>>(std::move(path), at, as<std::vector<std::string>>,
                                             asIs<std::vector<std::string>>);
}

// Shown only as set or not; an empty one sent keeps the old.
template <class At> Key password(Path path, At at)
{
    return {std::move(path), [at](const AppSettings& s) { return JSON(!std::invoke(at, s).empty()); },
            [at](const Sent& sent, AppSettings& s) {
                if (auto v = as<std::string>(sent.value); v && !v->empty()) std::invoke(at, s) = *v;
            }};
}

template <class At> Key optionalText(Path path, At at)
{
    return {std::move(path), [at](const AppSettings& s) { return JSON(std::invoke(at, s).value_or("")); },
            [at](const Sent& sent, AppSettings& s) {
                if (auto v = as<std::string>(sent.value))
                    std::invoke(at, s) = v->empty() ? std::nullopt : std::optional<std::string>(*v);
            }};
}

// A rule of a whole section: it runs whenever the section is sent, after the keys listed before it.
Key sectionRule(std::string_view section, std::function<void(AppSettings&)> rule)
{
    return {{section}, {}, [rule = std::move(rule)](const Sent& sent, AppSettings& s) {
                if (sent.value && sent.value->is_object()) rule(s);
            }};
}

// A cloud voice parameter: absent from the stored block until set; a sent key of the wrong
// type takes it out.
Key voiceParameter(std::string_view key, std::optional<double> ElevenVoiceSettings::* field)
{
    return {{"elevenlabs", key},
            [field](const AppSettings& s) -> JSON {
                if (!s.elevenLabsVoiceSettings || !((*s.elevenLabsVoiceSettings).*field)) return nullptr;
                return JSON(*((*s.elevenLabsVoiceSettings).*field));
            },
            [field](const Sent& sent, AppSettings& s) {
                if (!sent.value) return;
                ElevenVoiceSettings block = s.elevenLabsVoiceSettings.value_or(ElevenVoiceSettings{});
                auto v = number(sent.value);
                block.*field = v ? std::optional<double>(std::clamp(*v, 0.0, 1.0)) : std::nullopt;
                s.elevenLabsVoiceSettings = block;
            }};
}

Key voiceTempo(std::string_view key, double VoiceBaseTempo::* field)
{
    return numberKey(
        {"runtime", "voiceTempo", key}, [field](auto& s) -> auto& { return s.voiceBaseTempo.*field; },
        [](double v) {
            return v < VoiceBaseTempo::rangeMin ? VoiceBaseTempo::rangeMin
                                                : roundTo(std::min(v, VoiceBaseTempo::rangeMax), 0.01);
        });
}

template <class Member> auto speedAt(Member SpeedSettings::* field)
{
    return [field](auto& s) -> auto& { return s.speed.*field; };
}

template <class Member> auto lookaheadAt(Member LookaheadSettings::* field)
{
    return [field](auto& s) -> auto& { return s.lookahead.*field; };
}

// The members with rules of their own.

Key languages()
{
    return {{"languages"},
            [](const AppSettings& s) {
                try {
                    return json::encode(s.languages);
                } catch (const std::exception&) {
                    return JSON::array();
                }
            },
            [](const Sent& sent, AppSettings& s) {
                if (!sent.value) return;
                try {
                    if (!sent.value->is_array())
                        throw AdminSettings::MergeError(AdminSettings::MergeError::Kind::badLanguages);
                    auto list = json::decode<std::vector<Language>>(*sent.value);
                    // Codes name the stream folders: one that could leave the stream root refuses the list.
                    for (const auto& language : list)
                        if (!Language::isSafeCode(language.code))
                            throw AdminSettings::MergeError(AdminSettings::MergeError::Kind::badLanguages);
                    s.languages = std::move(list);
                } catch (const std::exception&) {
                    throw AdminSettings::MergeError(AdminSettings::MergeError::Kind::badLanguages);
                }
            }};
}

// The one text that refuses the whole document rather than being passed over: the person who
// typed it learns that it is too long instead of finding the old topic kept.
Key topic()
{
    return checked<std::string>({"translator", "topic"}, &AppSettings::translationTopic, as<std::string>,
                                [](std::string value) {
                                    AdminSettings::checkTopic(value);
                                    return std::optional<std::string>(std::move(value));
                                });
}

Key sourceLanguage()
{
    return {{"sourceLanguage"},
            [](const AppSettings& s) { return JSON(s.sourceLanguage); },
            [](const Sent& sent, AppSettings& s) {
                if (auto code = as<std::string>(sent.value))
                    if (auto source = SourceLanguage::fromRawValue(*code)) s.sourceLanguage = source->rawValue;
            }};
}

// Runs for every document, sent or not: a sermon language without automatic detection
// switches it off.
Key sourceLanguageAuto()
{
    return {{"sourceLanguageAuto"},
            [](const AppSettings& s) { return JSON(s.sourceLanguageAuto); },
            [](const Sent& sent, AppSettings& s) {
                set(as<bool>(sent.value), s.sourceLanguageAuto);
                if (s.sourceLanguageAuto)
                    if (auto source = SourceLanguage::fromRawValue(s.sourceLanguage); source && !source->autoCapable())
                        s.sourceLanguageAuto = false;
            }};
}

Key shownVoices()
{
    return {{"voices", "shown"},
            [](const AppSettings& s) { return JSON(s.elevenLabsShownVoices); },
            [](const Sent& sent, AppSettings& s) {
                auto shown = as<std::vector<std::string>>(sent.value);
                if (!shown) return;
                std::vector<std::string> kept;
                for (auto& id : *shown)
                    if (!id.empty() && characters(id) <= voiceIDLimit && kept.size() < 100)
                        kept.push_back(std::move(id));
                s.elevenLabsShownVoices = std::move(kept);
            }};
}

Key voiceRules()
{
    return {{"regie", "rules"},
            [](const AppSettings& s) { return JSON(s.voiceRules); },
            [](const Sent& sent, AppSettings& s) {
                if (!sent.value || !sent.value->is_object()) return;
                std::map<std::string, AppSettings::PronunciationList> table;
                for (const auto& [state, plans] : sent.value->items()) {
                    if (!oneOf(ruleStates, state) || !plans.is_object()) continue;
                    AppSettings::PronunciationList kept;
                    for (const auto& [language, plan] : plans.items())
                        if (characters(language) <= 8 && plan.is_string() &&
                            characters(plan.get<std::string>()) <= voiceIDLimit)
                            kept[language] = plan.get<std::string>();
                    if (!kept.empty()) table[state] = std::move(kept);
                }
                s.voiceRules = std::move(table);
            }};
}

Key guestNet()
{
    return {{"guestNet"},
            [](const AppSettings& s) { return json::encode(s.guestNet); },
            [](const Sent& sent, AppSettings& s) {
                if (!sent.value || !sent.value->is_object()) return;
                // The text of the refusal reaches the admin page through the server's own check
                // of the same block; the merge only says that the block was bad.
                try {
                    s.guestNet = GuestNetSettings::merged(s.guestNet, *sent.value);
                } catch (const GuestNetError&) {
                    throw AdminSettings::MergeError(AdminSettings::MergeError::Kind::badGuestNet);
                }
            }};
}

Key speakerBoost()
{
    return {{"elevenlabs", "speakerBoost"},
            [](const AppSettings& s) -> JSON {
                if (!s.elevenLabsVoiceSettings || !s.elevenLabsVoiceSettings->useSpeakerBoost) return nullptr;
                return JSON(*s.elevenLabsVoiceSettings->useSpeakerBoost);
            },
            [](const Sent& sent, AppSettings& s) {
                if (!sent.value) return;
                ElevenVoiceSettings block = s.elevenLabsVoiceSettings.value_or(ElevenVoiceSettings{});
                block.useSpeakerBoost = as<bool>(sent.value);
                s.elevenLabsVoiceSettings = block;
            }};
}

// The account edition offers the account's translator, however the record names another.
Key translatorEngine()
{
    return {{"translator", "engine"},
            [](const AppSettings& s) {
                std::string engine = s.translatorEngine;
                if (Edition::isKanzelfunkEdition() && engine != "fake") engine = "konto";
                return JSON(engine);
            },
            [](const Sent& sent, AppSettings& s) {
                if (auto v = as<std::string>(sent.value); v && oneOf(engines, *v)) s.translatorEngine = *v;
            }};
}

// A newly entered prepaid balance is stamped with the time it was entered.
Key balance()
{
    return {{"translator", "balanceUSD"},
            [](const AppSettings& s) { return JSON(s.claudeBalanceUSD); },
            [](const Sent& sent, AppSettings& s) {
                if (auto v = number(sent.value)) {
                    s.claudeBalanceUSD = std::clamp(*v, 0.0, 100000.0);
                    s.claudeBalanceSetAt = sent.now;
                }
            }};
}

// The input device goes by two names; "deviceUID" wins when both are sent.
constexpr std::string_view deviceKey = "deviceUID";

Key inputDevice(std::string_view key)
{
    return {{"audio", key},
            [](const AppSettings& s) { return JSON(s.audioInputDeviceUID.value_or("")); },
            [key](const Sent& sent, AppSettings& s) {
                if (key != deviceKey && json::member(sent.section, deviceKey)) return;
                if (auto v = as<std::string>(sent.value))
                    s.audioInputDeviceUID = v->empty() ? std::nullopt : std::optional<std::string>(*v);
            }};
}

Key concise()
{
    return {{"speed", "concise"},
            [](const AppSettings& s) { return json::encode(s.speed.concise); },
            [](const Sent& sent, AppSettings& s) {
                if (auto v = as<std::string>(sent.value))
                    if (auto level = enumFromString<ConciseLevel>(*v)) s.speed.concise = *level;
            }};
}

// Runs whenever the speed section is sent: the skip backlog follows the clamped catch-up start.
Key skipBacklog()
{
    return {{"speed", "skipBacklog"},
            [](const AppSettings& s) { return JSON(s.audioBacklogSkipSeconds); },
            [](const Sent& sent, AppSettings& s) {
                s.audioBacklogSkipSeconds = s.speed.clampSkip(number(sent.value).value_or(s.audioBacklogSkipSeconds));
            }};
}

Key minNewWords()
{
    return {{"lookahead", "minNewWords"},
            [](const AppSettings& s) { return JSON(s.lookahead.minNewWords); },
            [](const Sent& sent, AppSettings& s) {
                if (auto v = number(sent.value)) s.lookahead.minNewWords = static_cast<std::int64_t>(std::round(*v));
            }};
}

Key pronunciations()
{
    return {{"pronunciations"},
            [](const AppSettings& s) { return JSON(s.pronunciations); },
            [](const Sent& sent, AppSettings& s) {
                if (sent.value && sent.value->is_object()) set(pronunciationList(*sent.value), s.pronunciations);
            }};
}

Key pronunciationsByLanguage()
{
    return {{"pronunciationsByLanguage"},
            [](const AppSettings& s) { return JSON(s.pronunciationsByLanguage); },
            [](const Sent& sent, AppSettings& s) {
                if (!sent.value || !sent.value->is_object()) return;
                std::map<std::string, AppSettings::PronunciationList> byLanguage;
                for (const auto& [language, list] : sent.value->items())
                    if (auto cleaned = pronunciationList(list);
                        cleaned && !cleaned->empty() && characters(language) <= 8)
                        byLanguage[language] = std::move(*cleaned);
                s.pronunciationsByLanguage = std::move(byLanguage);
            }};
}

JSON speedRanges()
{
    return {{"catchUpMaxRate", pair(SpeedSettings::catchUpMaxRateMin, SpeedSettings::catchUpMaxRateMax)},
            {"catchUpStartBacklog", pair(SpeedSettings::catchUpStartMin, SpeedSettings::catchUpStartMax)},
            {"skipBacklog", pair(SpeedSettings::skipMin, SpeedSettings::skipMax)},
            {"maxSpeechSeconds", pair(SpeedSettings::maxSpeechMin, SpeedSettings::maxSpeechMax)},
            {"skipMargin", SpeedSettings::skipMargin}};
}

JSON speedStandard()
{
    const SpeedSettings standard;
    return {
        {"concise", json::encode(standard.concise)},           {"catchUpMaxRate", standard.catchUpMaxRate},
        {"catchUpStartBacklog", standard.catchUpStartBacklog}, {"maxSpeechSeconds", standard.maxSpeechSeconds},
        {"provisionalText", standard.provisionalText},         {"skipBacklog", AppSettings().audioBacklogSkipSeconds}};
}

JSON lookaheadRanges()
{
    return {{"minNewWords", JSON::array({LookaheadSettings::minNewWordsMin, LookaheadSettings::minNewWordsMax})},
            {"minInterval", pair(LookaheadSettings::minIntervalMin, LookaheadSettings::minIntervalMax)},
            {"expirySeconds", pair(LookaheadSettings::expiryMin, LookaheadSettings::expiryMax)},
            {"teilwechselAb", pair(LookaheadSettings::teilwechselMin, LookaheadSettings::teilwechselMax)},
            {"regieTakt", pair(LookaheadSettings::cueDirectorPacerMin, LookaheadSettings::cueDirectorPacerMax)}};
}

JSON lookaheadStandard()
{
    const LookaheadSettings standard;
    return {{"enabled", standard.enabled},
            {"model", standard.model},
            {"minNewWords", standard.minNewWords},
            {"minInterval", standard.minInterval},
            {"expirySeconds", standard.expirySeconds},
            {"teilwechselAb", standard.teilwechselAb},
            {"regieDenker", standard.cueDirectorThinker},
            {"regieModel", standard.cueDirectorModel},
            {"regieEffort", standard.cueDirectorEffort},
            {"regieTakt", standard.cueDirectorPacing},
            {"regieDenktext", standard.cueDirectorReasoningText}};
}

JSON tempoStandard()
{
    const auto& standard = VoiceBaseTempo::standard;
    return {{"mac", standard.mac}, {"apple", standard.apple}, {"eleven", standard.eleven}};
}

JSON nothing(const AppSettings&) { return JSON::array(); }

// The platform's languages, for the product edition's pages only; the church edition has none.
JSON platformLanguageRows(const AppSettings&)
{
    JSON rows = JSON::array();
    if (!Edition::isKanzelfunkEdition()) return rows;
    for (const auto& row : PlatformLanguages::all())
        rows.push_back({{"code", row.code},
                        {"nativeName", row.native},
                        {"germanName", row.de},
                        {"englishName", row.english()},
                        {"rtl", row.rtl},
                        {"voice", row.voice}});
    return rows;
}

// Every member of the document, once. Merging applies the rules in this order, which matters
// only where a rule reads another's result (a section's rule, the automatic sermon language)
// and for a guest block refused after the keys before it were applied.
std::vector<Key> table()
{
    using S = AppSettings;
    using L = LookaheadSettings;
    std::vector<Key> keys{
        shown({"version"}, [](const S&) { return JSON(std::string(AdminSettings::version)); }),
        languages(),
        sourceLanguage(),
        sourceLanguageAuto(),
        plainText({"visitorAddress"}, &S::publicAddress),
        port({"port"}, &S::port, integral),
        port({"httpsPort"}, &S::httpsPort, integral),
        password({"passwords", "technik"}, &S::technicianPassword),
        password({"passwords", "admin"}, &S::adminPassword),
        plainText({"tokens", "control"}, &S::controlToken),
        plainText({"tokens", "admin"}, &S::adminToken),
        plainText({"tokens", "read"}, &S::readToken),

        plainText({"voices", "elevenLabsVoiceID"}, &S::elevenLabsVoiceID),
        plainText({"voices", "cloneVoiceID"}, &S::cloneVoiceID),
        flag({"voices", "appleFallback"}, &S::elevenLabsAppleFallback),
        flag({"voices", "speakerDetection"}, &S::speakerDetection),
        shownVoices(),

        voiceRules(),
        textIf({"regie", "macMale"}, &S::macVoiceMale, listed(macMale)),
        textIf({"regie", "macFemale"}, &S::macVoiceFemale, listed(macFemale)),
        textIf({"regie", "elevenMale"}, &S::elevenMaleVoiceID, atMost(voiceIDLimit)),
        textIf({"regie", "elevenFemale"}, &S::elevenFemaleVoiceID, atMost(voiceIDLimit)),
        numberIn({"regie", "costLimit"}, &S::voiceCostLimitUSD, 0.0, 1000.0),
        flag({"regie", "soundGate"}, &S::soundGate),
        wholeIn({"regie", "soundGateStrictness"}, &S::soundGateStrictness, 0, 2),
        shown({"regie", "remoteToken"}, [](const S& s) { return JSON(s.remoteToken); }),
        // The language sets of the on-device and cloud voices come with those voices; until
        // then the pages get none.
        shown({"regie", "macLanguages"}, nothing),
        shown({"regie", "elevenUnsupported"}, nothing),

        flag({"online", "enabled"}, &S::onlineAccess),
        shown({"online", "address"}, [](const S&) { return JSON(std::string(TunnelHelper::address)); }),
        shown({"online", "available"}, [](const S&) { return JSON(TunnelHelper::binaryURL().has_value()); }),

        guestNet(),

        textIf({"elevenlabs", "model"}, &S::elevenLabsModel, listed(AdminSettings::elevenLabsModels)),
        shown({"elevenlabs", "models"}, [](const S&) { return textList(AdminSettings::elevenLabsModels); }),
        voiceParameter("stability", &ElevenVoiceSettings::stability),
        voiceParameter("similarity", &ElevenVoiceSettings::similarityBoost),
        voiceParameter("style", &ElevenVoiceSettings::style),
        speakerBoost(),
        sectionRule("elevenlabs",
                    [](S& s) {
                        const auto& b = s.elevenLabsVoiceSettings;
                        if (b && !b->stability && !b->similarityBoost && !b->style && !b->useSpeakerBoost && !b->speed)
                            s.elevenLabsVoiceSettings.reset();
                    }),

        translatorEngine(),
        textIf({"translator", "model"}, &S::claudeModel, notEmpty),
        positiveNumber({"translator", "timeoutSeconds"}, &S::translationTimeout),
        flag({"translator", "offlineFallback"}, &S::offlineFallback),
        count({"translator", "contextSentences"}, &S::contextSentences),
        topic(),
        flag({"translator", "clauses"}, &S::translateClauses),
        flag({"translator", "fillerFilter"}, &S::fillerFilter),
        balance(),
        shown({"translator", "balanceSetAt"}, [](const S& s) { return JSON(s.claudeBalanceSetAt); }),

        textIf({"audio", "kind"}, &S::audioInputKind, listed(audioKinds)),
        inputDevice(deviceKey),
        inputDevice("input"),
        count({"audio", "channel"}, &S::audioInputChannel),
        plainText({"audio", "ndiSource"}, &S::ndiSourceName),
        optionalText({"audio", "replayFile"}, &S::replayFile),
        positiveNumber({"audio", "silenceWarningSeconds"}, &S::silenceWarningSeconds),
        textIf({"audio", "transport"}, &S::audioTransport, listed(AppSettings::audioTransports)),
        numberIn({"audio", "gainDb"}, &S::inputGainDb, 0.0, 24.0),
        trimmedText({"audio", "testFolder"}, &S::testFilesFolder, folderLimit),
        trimmedText({"audio", "testVideoFolder"}, &S::testVideoFolder, folderLimit),
        shown({"audio", "testReturnKind"}, [](const S& s) { return JSON(s.testReturnInputKind); }),

        flag({"propresenter", "enabled"}, &S::propresenterEnabled),
        trimmedText({"propresenter", "host"}, &S::propresenterHost, std::numeric_limits<std::size_t>::max()),
        port({"propresenter", "port"}, &S::propresenterPort, whole),
        flag({"propresenter", "autoScenes"}, &S::propresenterSceneAutomation),
        flag({"propresenter", "autoVoices"}, &S::propresenterSpeakerAutomation),
        flag({"propresenter", "autoContext"}, &S::propresenterAutoContext),
        flag({"propresenter", "prepareVerses"}, &S::propresenterPrepareVerses),

        wholeIn({"resources", "yellowPercent"}, &S::resourceYellowPercent, 1, 100),
        wholeIn({"resources", "redPercent"}, &S::resourceRedPercent, 1, 100),
        sectionRule("resources",
                    [](S& s) { s.resourceRedPercent = std::max(s.resourceRedPercent, s.resourceYellowPercent); }),
        count({"resources", "maxClone"}, &S::maxClone),
        count({"resources", "maxCloneYellow"}, &S::maxCloneYellow),
        texts({"resources", "cloneOrder"}, &S::cloneOrder),

        secondsIn({"runtime", "textStopSeconds"}, &S::textStopSeconds, AppSettings::textStopRange),
        secondsIn({"runtime", "voiceStopSeconds"}, &S::idleStreamStopSeconds, AppSettings::voiceStopRange),
        shown({"runtime", "textStopRange"},
              [](const S&) { return pair(AppSettings::textStopRange.lower, AppSettings::textStopRange.upper); }),
        shown({"runtime", "voiceStopRange"},
              [](const S&) { return pair(AppSettings::voiceStopRange.lower, AppSettings::voiceStopRange.upper); }),
        voiceTempo("mac", &VoiceBaseTempo::mac),
        voiceTempo("apple", &VoiceBaseTempo::apple),
        voiceTempo("eleven", &VoiceBaseTempo::eleven),
        shown({"runtime", "voiceTempo", "range"},
              [](const S&) { return pair(VoiceBaseTempo::rangeMin, VoiceBaseTempo::rangeMax); }),
        shown({"runtime", "voiceTempo", "standard"}, [](const S&) { return tempoStandard(); }),

        concise(),
        plainNumber({"speed", "catchUpMaxRate"}, speedAt(&SpeedSettings::catchUpMaxRate)),
        plainNumber({"speed", "catchUpStartBacklog"}, speedAt(&SpeedSettings::catchUpStartBacklog)),
        plainNumber({"speed", "maxSpeechSeconds"}, speedAt(&SpeedSettings::maxSpeechSeconds)),
        flag({"speed", "provisionalText"}, speedAt(&SpeedSettings::provisionalText)),
        sectionRule("speed", [](S& s) { s.speed = s.speed.clamped(); }),
        skipBacklog(),
        shown({"speed", "catchUpSpan"}, [](const S&) { return JSON(SpeedSettings::catchUpSpan()); }),
        shown({"speed", "ranges"}, [](const S&) { return speedRanges(); }),
        shown({"speed", "standard"}, [](const S&) { return speedStandard(); }),

        flag({"lookahead", "enabled"}, lookaheadAt(&L::enabled)),
        textIf({"lookahead", "model"}, lookaheadAt(&L::model), listed(L::models)),
        minNewWords(),
        plainNumber({"lookahead", "minInterval"}, lookaheadAt(&L::minInterval)),
        plainNumber({"lookahead", "expirySeconds"}, lookaheadAt(&L::expirySeconds)),
        plainNumber({"lookahead", "teilwechselAb"}, lookaheadAt(&L::teilwechselAb)),
        flag({"lookahead", "regieDenker"}, lookaheadAt(&L::cueDirectorThinker)),
        textIf({"lookahead", "regieModel"}, lookaheadAt(&L::cueDirectorModel), listed(L::models)),
        textIf({"lookahead", "regieEffort"}, lookaheadAt(&L::cueDirectorEffort), listed(L::cueDirectorEfforts)),
        plainNumber({"lookahead", "regieTakt"}, lookaheadAt(&L::cueDirectorPacing)),
        flag({"lookahead", "regieDenktext"}, lookaheadAt(&L::cueDirectorReasoningText)),
        trimmedText({"lookahead", "gemeinde"}, lookaheadAt(&L::congregation), L::congregationMax),
        sectionRule("lookahead", [](S& s) { s.lookahead = s.lookahead.clamped(); }),
        shown({"lookahead", "models"}, [](const S&) { return textList(L::models); }),
        shown({"lookahead", "regieEfforts"}, [](const S&) { return textList(L::cueDirectorEfforts); }),
        shown({"lookahead", "ranges"}, [](const S&) { return lookaheadRanges(); }),
        shown({"lookahead", "standard"}, [](const S&) { return lookaheadStandard(); }),

        flag({"recording", "enabled"}, &S::recordingEnabled),
        textIf({"recording", "folder"}, &S::recordingFolder, notEmpty),
        count({"recording", "keepDays"}, &S::retentionDays),

        pronunciations(),
        pronunciationsByLanguage(),
        shown({"platformLanguages"}, platformLanguageRows),
    };
    return keys;
}

const std::vector<Key>& keys()
{
    static const std::vector<Key> all = table();
    return all;
}

} // namespace
} // namespace adminDocument

AdminSettings::MergeError::MergeError(Kind kind)
    : std::runtime_error(kind == Kind::topicTooLong ? "Thema zu lang (max. 500 Zeichen)" : "Einstellungen ungültig"),
      kind_(kind)
{
}

void AdminSettings::checkTopic(std::string_view topic)
{
    if (text::graphemeCount(topic) > topicLimit) throw MergeError(MergeError::Kind::topicTooLong);
}

JSON AdminSettings::object(const AppSettings& settings)
{
    JSON document = JSON::object();
    for (const auto& key : adminDocument::keys()) {
        if (!key.show) continue;
        JSON* node = &document;
        for (auto name : key.path) node = &(*node)[std::string(name)];
        *node = key.show(settings);
    }
    return document;
}

std::vector<std::string> AdminSettings::readOnlyKeys()
{
    std::vector<std::string> paths;
    for (const auto& key : adminDocument::keys()) {
        if (!key.show || key.apply) continue;
        std::string path;
        for (auto name : key.path) path += (path.empty() ? "" : ".") + std::string(name);
        paths.push_back(std::move(path));
    }
    std::sort(paths.begin(), paths.end());
    return paths;
}

std::string AdminSettings::data(const AppSettings& settings)
{
    try {
        return json::dump(object(settings));
    } catch (const std::exception&) {
        return "{}";
    }
}

void AdminSettings::mergeJSON(std::string_view bytes, AppSettings& settings, double now)
{
    const JSON document = json::parse(bytes);
    if (!document.is_object()) throw MergeError(MergeError::Kind::notAnObject);
    merge(document, settings, now);
}

void AdminSettings::merge(const JSON& document, AppSettings& settings, double now)
{
    if (!document.is_object()) throw MergeError(MergeError::Kind::notAnObject);
    for (const auto& key : adminDocument::keys()) {
        if (!key.apply) continue;
        // A key is read only inside sections that are objects.
        const JSON* section = &document;
        for (std::size_t i = 0; section && i + 1 < key.path.size(); ++i)
            section = adminDocument::sectionOf(*section, key.path[i]);
        if (!section) continue;
        key.apply({json::member(*section, key.path.back()), *section, now}, settings);
    }
}

} // namespace kelvane
