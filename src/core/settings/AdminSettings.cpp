#include "core/settings/AdminSettings.hpp"

#include <algorithm>
#include <cmath>

#include "core/net/GuestNetError.hpp"
#include "core/net/TunnelHelper.hpp"
#include "core/settings/Produkt.hpp"
#include "core/text/Text.hpp"

namespace kelvane {

namespace {

constexpr double numberLimit = 1'000'000'000.0;
constexpr std::array<std::string_view, 5> macMale{"M1", "M2", "M3", "M4", "M5"};
constexpr std::array<std::string_view, 5> macFemale{"F1", "F2", "F3", "F4", "F5"};
constexpr std::array<std::string_view, 4> engines{"fake", "apple", "claude", "konto"};
constexpr std::array<std::string_view, 3> audioKinds{"device", "ndi", "replay"};
constexpr std::array<std::string_view, 3> ruleStates{"speaker", "male", "female"};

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

// ---- reading the document's values ----

const JSON* section(const JSON& document, std::string_view key)
{
    const JSON* s = json::member(document, key);
    return s && s->is_object() ? s : nullptr;
}

// The value when it is present and of the right type; anything else reads as absent.
template <class T> std::optional<T> present(const JSON& object, std::string_view key)
{
    try {
        return json::optional<T>(object, key);
    } catch (const DecodeError&) {
        return std::nullopt;
    }
}

std::optional<std::string> textAt(const JSON& object, std::string_view key)
{
    return present<std::string>(object, key);
}

std::optional<bool> boolean(const JSON& object, std::string_view key) { return present<bool>(object, key); }

std::optional<double> number(const JSON& object, std::string_view key)
{
    const JSON* v = json::member(object, key);
    if (!v || !v->is_number()) return std::nullopt;
    const double d = v->get<double>();
    if (!std::isfinite(d)) return std::nullopt;
    return std::clamp(d, -numberLimit, numberLimit);
}

std::optional<std::int64_t> whole(const JSON& object, std::string_view key)
{
    auto d = number(object, key);
    if (!d) return std::nullopt;
    return static_cast<std::int64_t>(std::trunc(*d));
}

std::optional<std::int64_t> integralNumber(const JSON& object, std::string_view key)
{
    auto d = number(object, key);
    if (!d || std::trunc(*d) != *d) return std::nullopt;
    return static_cast<std::int64_t>(*d);
}

std::optional<std::vector<std::string>> texts(const JSON& object, std::string_view key)
{
    return present<std::vector<std::string>>(object, key);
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

} // namespace

AdminSettings::MergeError::MergeError(Kind kind) : std::runtime_error("Einstellungen ungültig"), kind_(kind) {}

JSON AdminSettings::object(const AppSettings& s)
{
    JSON d = JSON::object();
    d["version"] = std::string(version);
    try {
        d["languages"] = json::encode(s.languages);
    } catch (const std::exception&) {
        d["languages"] = JSON::array();
    }
    d["sourceLanguage"] = s.sourceLanguage;
    d["sourceLanguageAuto"] = s.sourceLanguageAuto;
    d["visitorAddress"] = s.publicAddress;
    d["port"] = s.port;
    d["httpsPort"] = s.httpsPort;
    d["passwords"] = {{"technik", !s.technikPassword.empty()}, {"admin", !s.adminPassword.empty()}};
    d["tokens"] = {{"control", s.controlToken}, {"admin", s.adminToken}, {"read", s.readToken}};

    auto voiceValue = [&](auto field) -> JSON {
        if (!s.elevenLabsVoiceSettings) return nullptr;
        const auto& v = (*s.elevenLabsVoiceSettings).*field;
        if (!v) return nullptr;
        return JSON(*v);
    };
    d["elevenlabs"] = {{"model", s.elevenLabsModel},
                       {"models", textList(elevenLabsModels)},
                       {"stability", voiceValue(&ElevenVoiceSettings::stability)},
                       {"similarity", voiceValue(&ElevenVoiceSettings::similarityBoost)},
                       {"style", voiceValue(&ElevenVoiceSettings::style)},
                       {"speakerBoost", voiceValue(&ElevenVoiceSettings::useSpeakerBoost)}};
    d["voices"] = {{"elevenLabsVoiceID", s.elevenLabsVoiceID},
                   {"cloneVoiceID", s.cloneVoiceID},
                   {"shown", s.elevenLabsShownVoices},
                   {"appleFallback", s.elevenLabsAppleFallback},
                   {"speakerDetection", s.speakerDetection}};
    // The language sets of the on-device and cloud voices come with those voices; until
    // then the pages get none.
    d["regie"] = {{"rules", s.voiceRules},
                  {"macMale", s.macVoiceMale},
                  {"macFemale", s.macVoiceFemale},
                  {"elevenMale", s.elevenMaleVoiceID},
                  {"elevenFemale", s.elevenFemaleVoiceID},
                  {"costLimit", s.voiceCostLimitUSD},
                  {"soundGate", s.soundGate},
                  {"soundGateStrictness", s.soundGateStrictness},
                  {"remoteToken", s.remoteToken},
                  {"macLanguages", JSON::array()},
                  {"elevenUnsupported", JSON::array()}};
    d["online"] = {{"enabled", s.onlineAccess},
                   {"address", std::string(TunnelHelper::address)},
                   {"available", TunnelHelper::binaryURL().has_value()}};
    d["guestNet"] = json::encode(s.guestNet);
    std::string engine = s.translatorEngine;
    if (Produkt::istKanzelfunk() && engine != "fake") engine = "konto";
    d["translator"] = {{"engine", engine},
                       {"model", s.claudeModel},
                       {"timeoutSeconds", s.translationTimeout},
                       {"offlineFallback", s.offlineFallback},
                       {"contextSentences", s.contextSentences},
                       {"topic", s.translationTopic},
                       {"clauses", s.translateClauses},
                       {"fillerFilter", s.fillerFilter},
                       {"balanceUSD", s.claudeBalanceUSD},
                       {"balanceSetAt", s.claudeBalanceSetAt}};
    const std::string device = s.audioInputDeviceUID.value_or("");
    d["audio"] = {{"kind", s.audioInputKind},
                  {"deviceUID", device},
                  {"input", device},
                  {"channel", s.audioInputChannel},
                  {"ndiSource", s.ndiSourceName},
                  {"replayFile", s.replayFile.value_or("")},
                  {"silenceWarningSeconds", s.silenceWarningSeconds},
                  {"gainDb", s.inputGainDb},
                  {"transport", s.audioTransport},
                  {"testFolder", s.testFilesFolder},
                  {"testVideoFolder", s.testVideoFolder},
                  {"testReturnKind", s.testReturnInputKind}};
    d["propresenter"] = {{"enabled", s.propresenterEnabled},
                         {"host", s.propresenterHost},
                         {"port", s.propresenterPort},
                         {"autoScenes", s.propresenterSceneAutomation},
                         {"autoVoices", s.propresenterSpeakerAutomation},
                         {"autoContext", s.propresenterAutoContext},
                         {"prepareVerses", s.propresenterPrepareVerses}};
    d["resources"] = {{"yellowPercent", s.resourceYellowPercent},
                      {"redPercent", s.resourceRedPercent},
                      {"maxClone", s.maxClone},
                      {"maxCloneYellow", s.maxCloneYellow},
                      {"cloneOrder", s.cloneOrder}};
    const auto& standardTempo = VoiceBaseTempo::standard;
    d["runtime"] = {
        {"textStopSeconds", s.textStopSeconds},
        {"voiceStopSeconds", s.idleStreamStopSeconds},
        {"textStopRange", pair(60, 43200)},
        {"voiceStopRange", pair(10, 3600)},
        {"voiceTempo",
         {{"mac", s.voiceBaseTempo.mac},
          {"apple", s.voiceBaseTempo.apple},
          {"eleven", s.voiceBaseTempo.eleven},
          {"range", pair(VoiceBaseTempo::rangeMin, VoiceBaseTempo::rangeMax)},
          {"standard",
           {{"mac", standardTempo.mac}, {"apple", standardTempo.apple}, {"eleven", standardTempo.eleven}}}}}};
    d["recording"] = {{"enabled", s.recordingEnabled}, {"folder", s.recordingFolder}, {"keepDays", s.retentionDays}};
    const SpeedSettings speedDefaults;
    d["speed"] = {{"concise", json::encode(s.speed.concise)},
                  {"catchUpMaxRate", s.speed.catchUpMaxRate},
                  {"catchUpStartBacklog", s.speed.catchUpStartBacklog},
                  {"catchUpSpan", SpeedSettings::catchUpSpan()},
                  {"skipBacklog", s.audioBacklogSkipSeconds},
                  {"maxSpeechSeconds", s.speed.maxSpeechSeconds},
                  {"provisionalText", s.speed.provisionalText},
                  {"ranges",
                   {{"catchUpMaxRate", pair(SpeedSettings::catchUpMaxRateMin, SpeedSettings::catchUpMaxRateMax)},
                    {"catchUpStartBacklog", pair(SpeedSettings::catchUpStartMin, SpeedSettings::catchUpStartMax)},
                    {"skipBacklog", pair(SpeedSettings::skipMin, SpeedSettings::skipMax)},
                    {"maxSpeechSeconds", pair(SpeedSettings::maxSpeechMin, SpeedSettings::maxSpeechMax)},
                    {"skipMargin", SpeedSettings::skipMargin}}},
                  {"standard",
                   {{"concise", json::encode(speedDefaults.concise)},
                    {"catchUpMaxRate", speedDefaults.catchUpMaxRate},
                    {"catchUpStartBacklog", speedDefaults.catchUpStartBacklog},
                    {"maxSpeechSeconds", speedDefaults.maxSpeechSeconds},
                    {"provisionalText", speedDefaults.provisionalText},
                    {"skipBacklog", AppSettings().audioBacklogSkipSeconds}}}};
    const auto& l = s.lookahead;
    const LookaheadSettings lookaheadDefaults;
    d["lookahead"] = {
        {"enabled", l.enabled},
        {"model", l.model},
        {"models", textList(LookaheadSettings::models)},
        {"minNewWords", l.minNewWords},
        {"minInterval", l.minInterval},
        {"expirySeconds", l.expirySeconds},
        {"teilwechselAb", l.teilwechselAb},
        {"regieDenker", l.regieDenker},
        {"regieModel", l.regieModel},
        {"regieEffort", l.regieEffort},
        {"regieTakt", l.regieTakt},
        {"regieDenktext", l.regieDenktext},
        {"regieEfforts", textList(LookaheadSettings::regieEfforts)},
        {"ranges",
         {{"minNewWords", JSON::array({LookaheadSettings::minNewWordsMin, LookaheadSettings::minNewWordsMax})},
          {"minInterval", pair(LookaheadSettings::minIntervalMin, LookaheadSettings::minIntervalMax)},
          {"expirySeconds", pair(LookaheadSettings::expiryMin, LookaheadSettings::expiryMax)},
          {"teilwechselAb", pair(LookaheadSettings::teilwechselMin, LookaheadSettings::teilwechselMax)},
          {"regieTakt", pair(LookaheadSettings::regieTaktMin, LookaheadSettings::regieTaktMax)}}},
        {"standard",
         {{"enabled", lookaheadDefaults.enabled},
          {"model", lookaheadDefaults.model},
          {"minNewWords", lookaheadDefaults.minNewWords},
          {"minInterval", lookaheadDefaults.minInterval},
          {"expirySeconds", lookaheadDefaults.expirySeconds},
          {"teilwechselAb", lookaheadDefaults.teilwechselAb},
          {"regieDenker", lookaheadDefaults.regieDenker},
          {"regieModel", lookaheadDefaults.regieModel},
          {"regieEffort", lookaheadDefaults.regieEffort},
          {"regieTakt", lookaheadDefaults.regieTakt},
          {"regieDenktext", lookaheadDefaults.regieDenktext}}}};
    d["pronunciations"] = s.pronunciations;
    d["pronunciationsByLanguage"] = s.pronunciationsByLanguage;
    // The account edition's platform languages come with the platform client.
    d["platformLanguages"] = JSON::array();
    return d;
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

void AdminSettings::merge(const JSON& d, AppSettings& s, double now)
{
    if (!d.is_object()) throw MergeError(MergeError::Kind::notAnObject);
    if (const JSON* languages = json::member(d, "languages")) {
        try {
            if (!languages->is_array()) throw MergeError(MergeError::Kind::badLanguages);
            auto list = json::decode<std::vector<Language>>(*languages);
            // Codes name the stream folders: one that could leave the stream root refuses the list.
            for (const auto& language : list)
                if (!Language::isSafeCode(language.code)) throw MergeError(MergeError::Kind::badLanguages);
            s.languages = std::move(list);
        } catch (const std::exception&) {
            throw MergeError(MergeError::Kind::badLanguages);
        }
    }
    if (auto code = textAt(d, "sourceLanguage"))
        if (auto source = SourceLanguage::fromRawValue(*code)) s.sourceLanguage = source->rawValue;
    set(boolean(d, "sourceLanguageAuto"), s.sourceLanguageAuto);
    if (s.sourceLanguageAuto)
        if (auto source = SourceLanguage::fromRawValue(s.sourceLanguage); source && !source->automatikFaehig())
            s.sourceLanguageAuto = false;
    set(textAt(d, "visitorAddress"), s.publicAddress);
    for (auto [key, field] : {std::pair{"port", &AppSettings::port}, std::pair{"httpsPort", &AppSettings::httpsPort}})
        if (auto port = integralNumber(d, key); port && *port >= 1 && *port <= 65535) s.*field = *port;

    if (const JSON* p = section(d, "passwords")) {
        if (auto v = textAt(*p, "technik"); v && !v->empty()) s.technikPassword = *v;
        if (auto v = textAt(*p, "admin"); v && !v->empty()) s.adminPassword = *v;
    }
    if (const JSON* t = section(d, "tokens")) {
        set(textAt(*t, "control"), s.controlToken);
        set(textAt(*t, "admin"), s.adminToken);
        set(textAt(*t, "read"), s.readToken);
    }
    if (const JSON* v = section(d, "voices")) {
        set(textAt(*v, "elevenLabsVoiceID"), s.elevenLabsVoiceID);
        set(textAt(*v, "cloneVoiceID"), s.cloneVoiceID);
        set(boolean(*v, "appleFallback"), s.elevenLabsAppleFallback);
        set(boolean(*v, "speakerDetection"), s.speakerDetection);
        if (auto shown = texts(*v, "shown")) {
            std::vector<std::string> kept;
            for (auto& id : *shown)
                if (!id.empty() && characters(id) <= 80 && kept.size() < 100) kept.push_back(std::move(id));
            s.elevenLabsShownVoices = std::move(kept);
        }
    }
    if (const JSON* r = section(d, "regie")) {
        if (const JSON* rules = section(*r, "rules")) {
            std::map<std::string, AppSettings::PronunciationList> table;
            for (const auto& [state, plans] : rules->items()) {
                if (!oneOf(ruleStates, state) || !plans.is_object()) continue;
                AppSettings::PronunciationList kept;
                for (const auto& [language, plan] : plans.items())
                    if (characters(language) <= 8 && plan.is_string() && characters(plan.get<std::string>()) <= 80)
                        kept[language] = plan.get<std::string>();
                if (!kept.empty()) table[state] = std::move(kept);
            }
            s.voiceRules = std::move(table);
        }
        if (auto v = textAt(*r, "macMale"); v && oneOf(macMale, *v)) s.macVoiceMale = *v;
        if (auto v = textAt(*r, "macFemale"); v && oneOf(macFemale, *v)) s.macVoiceFemale = *v;
        if (auto v = textAt(*r, "elevenMale"); v && characters(*v) <= 80) s.elevenMaleVoiceID = *v;
        if (auto v = textAt(*r, "elevenFemale"); v && characters(*v) <= 80) s.elevenFemaleVoiceID = *v;
        if (auto v = number(*r, "costLimit")) s.voiceCostLimitUSD = std::clamp(*v, 0.0, 1000.0);
        set(boolean(*r, "soundGate"), s.soundGate);
        if (auto v = whole(*r, "soundGateStrictness")) s.soundGateStrictness = std::clamp<std::int64_t>(*v, 0, 2);
    }
    if (const JSON* o = section(d, "online")) set(boolean(*o, "enabled"), s.onlineAccess);
    if (const JSON* g = section(d, "guestNet")) {
        // The text of the refusal reaches the admin page through the server's own check of
        // the same block; the merge only says that the block was bad.
        try {
            s.guestNet = GuestNetSettings::merged(s.guestNet, *g);
        } catch (const GuestNetError&) {
            throw MergeError(MergeError::Kind::badGuestNet);
        }
    }
    if (const JSON* e = section(d, "elevenlabs")) {
        if (auto v = textAt(*e, "model"); v && oneOf(elevenLabsModels, *v)) s.elevenLabsModel = *v;
        ElevenVoiceSettings block = s.elevenLabsVoiceSettings.value_or(ElevenVoiceSettings{});
        for (auto [key, field] : {std::pair{"stability", &ElevenVoiceSettings::stability},
                                  std::pair{"similarity", &ElevenVoiceSettings::similarityBoost},
                                  std::pair{"style", &ElevenVoiceSettings::style}}) {
            if (!json::member(*e, key)) continue;
            auto v = number(*e, key);
            block.*field = v ? std::optional<double>(std::clamp(*v, 0.0, 1.0)) : std::nullopt;
        }
        if (json::member(*e, "speakerBoost")) block.useSpeakerBoost = boolean(*e, "speakerBoost");
        const bool empty =
            !block.stability && !block.similarityBoost && !block.style && !block.useSpeakerBoost && !block.speed;
        if (empty)
            s.elevenLabsVoiceSettings.reset();
        else
            s.elevenLabsVoiceSettings = block;
    }
    if (const JSON* t = section(d, "translator")) {
        if (auto v = textAt(*t, "engine"); v && oneOf(engines, *v)) s.translatorEngine = *v;
        if (auto v = textAt(*t, "model"); v && !v->empty()) s.claudeModel = *v;
        if (auto v = number(*t, "timeoutSeconds"); v && *v > 0) s.translationTimeout = *v;
        set(boolean(*t, "offlineFallback"), s.offlineFallback);
        if (auto v = whole(*t, "contextSentences")) s.contextSentences = std::max<std::int64_t>(*v, 0);
        set(textAt(*t, "topic"), s.translationTopic);
        set(boolean(*t, "clauses"), s.translateClauses);
        set(boolean(*t, "fillerFilter"), s.fillerFilter);
        if (auto v = number(*t, "balanceUSD")) {
            s.claudeBalanceUSD = std::clamp(*v, 0.0, 100000.0);
            s.claudeBalanceSetAt = now;
        }
    }
    if (const JSON* a = section(d, "audio")) {
        if (auto v = textAt(*a, "kind"); v && oneOf(audioKinds, *v)) s.audioInputKind = *v;
        auto device = json::member(*a, "deviceUID") ? textAt(*a, "deviceUID") : textAt(*a, "input");
        if (device) s.audioInputDeviceUID = device->empty() ? std::nullopt : std::optional<std::string>(*device);
        if (auto v = whole(*a, "channel")) s.audioInputChannel = std::max<std::int64_t>(*v, 0);
        set(textAt(*a, "ndiSource"), s.ndiSourceName);
        if (auto v = textAt(*a, "replayFile"))
            s.replayFile = v->empty() ? std::nullopt : std::optional<std::string>(*v);
        if (auto v = number(*a, "silenceWarningSeconds"); v && *v > 0) s.silenceWarningSeconds = *v;
        if (auto v = textAt(*a, "transport"); v && oneOf(AppSettings::audioTransports, *v)) s.audioTransport = *v;
        if (auto v = number(*a, "gainDb")) s.inputGainDb = std::clamp(*v, 0.0, 24.0);
        for (auto [key, field] : {std::pair{"testFolder", &AppSettings::testFilesFolder},
                                  std::pair{"testVideoFolder", &AppSettings::testVideoFolder}})
            if (auto v = textAt(*a, key); v && characters(*v) <= 1024) s.*field = std::string(text::trim(*v));
    }
    if (const JSON* p = section(d, "propresenter")) {
        set(boolean(*p, "enabled"), s.propresenterEnabled);
        if (auto v = textAt(*p, "host")) s.propresenterHost = std::string(text::trim(*v));
        if (auto v = whole(*p, "port"); v && *v >= 1 && *v <= 65535) s.propresenterPort = *v;
        set(boolean(*p, "autoScenes"), s.propresenterSceneAutomation);
        set(boolean(*p, "autoVoices"), s.propresenterSpeakerAutomation);
        set(boolean(*p, "autoContext"), s.propresenterAutoContext);
        set(boolean(*p, "prepareVerses"), s.propresenterPrepareVerses);
    }
    if (const JSON* r = section(d, "resources")) {
        if (auto v = whole(*r, "yellowPercent")) s.resourceYellowPercent = std::clamp<std::int64_t>(*v, 1, 100);
        if (auto v = whole(*r, "redPercent")) s.resourceRedPercent = std::clamp<std::int64_t>(*v, 1, 100);
        s.resourceRedPercent = std::max(s.resourceRedPercent, s.resourceYellowPercent);
        if (auto v = whole(*r, "maxClone")) s.maxClone = std::max<std::int64_t>(*v, 0);
        if (auto v = whole(*r, "maxCloneYellow")) s.maxCloneYellow = std::max<std::int64_t>(*v, 0);
        set(texts(*r, "cloneOrder"), s.cloneOrder);
    }
    if (const JSON* r = section(d, "runtime")) {
        if (auto v = number(*r, "textStopSeconds")) s.textStopSeconds = std::clamp(std::round(*v), 60.0, 43200.0);
        if (auto v = number(*r, "voiceStopSeconds")) s.idleStreamStopSeconds = std::clamp(std::round(*v), 10.0, 3600.0);
        if (const JSON* tempo = section(*r, "voiceTempo"))
            for (auto [key, field] :
                 {std::pair{"mac", &VoiceBaseTempo::mac}, std::pair{"apple", &VoiceBaseTempo::apple},
                  std::pair{"eleven", &VoiceBaseTempo::eleven}})
                if (auto v = number(*tempo, key))
                    s.voiceBaseTempo.*field = *v < VoiceBaseTempo::rangeMin
                                                  ? VoiceBaseTempo::rangeMin
                                                  : roundTo(std::min(*v, VoiceBaseTempo::rangeMax), 0.01);
    }
    if (const JSON* sp = section(d, "speed")) {
        if (auto v = textAt(*sp, "concise"))
            if (auto level = enumFromString<ConciseLevel>(*v)) s.speed.concise = *level;
        set(number(*sp, "catchUpMaxRate"), s.speed.catchUpMaxRate);
        set(number(*sp, "catchUpStartBacklog"), s.speed.catchUpStartBacklog);
        set(number(*sp, "maxSpeechSeconds"), s.speed.maxSpeechSeconds);
        set(boolean(*sp, "provisionalText"), s.speed.provisionalText);
        s.speed = s.speed.clamped();
        s.audioBacklogSkipSeconds = s.speed.clampSkip(number(*sp, "skipBacklog").value_or(s.audioBacklogSkipSeconds));
    }
    if (const JSON* l = section(d, "lookahead")) {
        auto& la = s.lookahead;
        set(boolean(*l, "enabled"), la.enabled);
        if (auto v = textAt(*l, "model"); v && oneOf(LookaheadSettings::models, *v)) la.model = *v;
        if (auto v = number(*l, "minNewWords")) la.minNewWords = static_cast<std::int64_t>(std::round(*v));
        set(number(*l, "minInterval"), la.minInterval);
        set(number(*l, "expirySeconds"), la.expirySeconds);
        set(number(*l, "teilwechselAb"), la.teilwechselAb);
        set(boolean(*l, "regieDenker"), la.regieDenker);
        if (auto v = textAt(*l, "regieModel"); v && oneOf(LookaheadSettings::models, *v)) la.regieModel = *v;
        if (auto v = textAt(*l, "regieEffort"); v && oneOf(LookaheadSettings::regieEfforts, *v)) la.regieEffort = *v;
        set(number(*l, "regieTakt"), la.regieTakt);
        set(boolean(*l, "regieDenktext"), la.regieDenktext);
        la = la.clamped();
    }
    if (const JSON* r = section(d, "recording")) {
        set(boolean(*r, "enabled"), s.recordingEnabled);
        if (auto v = textAt(*r, "folder"); v && !v->empty()) s.recordingFolder = *v;
        if (auto v = whole(*r, "keepDays")) s.retentionDays = std::max<std::int64_t>(*v, 0);
    }
    if (const JSON* p = section(d, "pronunciations")) set(pronunciationList(*p), s.pronunciations);
    if (const JSON* p = section(d, "pronunciationsByLanguage")) {
        std::map<std::string, AppSettings::PronunciationList> byLanguage;
        for (const auto& [language, list] : p->items())
            if (auto cleaned = pronunciationList(list); cleaned && !cleaned->empty() && characters(language) <= 8)
                byLanguage[language] = std::move(*cleaned);
        s.pronunciationsByLanguage = std::move(byLanguage);
    }
}

} // namespace kelvane
