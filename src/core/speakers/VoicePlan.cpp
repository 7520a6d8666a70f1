/*
 * Decides which voice speaks a language and reports whether the needed voices are there. The rules
 * are texts such as "clone", "mac:" plus a name or "apple:" plus an identifier, kept per state and
 * language. stored() yields the valid rule or the default, and both resolve(), which picks the
 * voice, and VoiceChecklist, which fills the status list, build on it. A new kind of rule
 * therefore needs a branch in isValid(), resolve() and check().
 */
#include "core/speakers/VoicePlan.hpp"

#include <algorithm>

#include "core/records/NeuralVoices.hpp"
#include "core/settings/AppSettings.hpp"

namespace kelvane {

namespace {

// Compares with the full word; other values, an empty text included, count as male.
bool womanSpeaking(const std::string& gender) { return gender == "female"; }

bool isMacVoice(std::string_view name)
{
    for (const auto* list : {&NeuralVoices::male(), &NeuralVoices::female()})
        if (std::find(list->begin(), list->end(), name) != list->end()) return true;
    return false;
}

} // namespace

// These words are also the outer keys of the rules map, so changing one makes rules saved under
// the old word unreachable.
std::string_view toString(VoiceState state)
{
    switch (state) {
    case VoiceState::speaker: return "speaker";
    case VoiceState::male: return "male";
    case VoiceState::female: return "female";
    }
    return "male";
}

std::optional<VoiceState> voiceStateFromString(std::string_view text)
{
    for (auto s : {VoiceState::speaker, VoiceState::male, VoiceState::female})
        if (toString(s) == text) return s;
    return std::nullopt;
}

// Not a full copy of the choice: a clone is written without its id and a mac voice without its
// name.
std::string VoiceChoice::stored() const
{
    switch (kind) {
    case Kind::eleven: return clone ? "clone" : "eleven:" + value;
    case Kind::mac: return "mac";
    case Kind::appleVoice: return "apple:" + value;
    case Kind::apple: return "apple";
    case Kind::text: return "text";
    }
    return "text";
}

VoicePlan::VoicePlan(std::map<std::string, std::map<std::string, std::string>> rules_, std::string macMale_,
                     std::string macFemale_, std::string elevenMale_, std::string elevenFemale_)
    : rules(std::move(rules_)), macMale(std::move(macMale_)), macFemale(std::move(macFemale_)),
      elevenMale(std::move(elevenMale_)), elevenFemale(std::move(elevenFemale_))
{
}

VoicePlan VoicePlan::fromSettings(const AppSettings& s)
{
    VoicePlan plan(s.voiceRules, s.macVoiceMale, s.macVoiceFemale, s.elevenMaleVoiceID, s.elevenFemaleVoiceID);
    plan.pronunciations = s.pronunciations;
    plan.languagePronunciations = s.pronunciationsByLanguage;
    plan.accountPronunciations = AccountPronunciation::all();
    return plan;
}

// Checks a rule for one state and language. A bare "eleven:" passes, because resolve() then takes
// the configured id, while a bare "apple:" (6 characters) names no voice and fails. "clone" is
// valid for the speaker state alone; resolve() relies on this.
bool VoicePlan::isValid(std::string_view rule, VoiceState state, std::string_view language)
{
    if (rule == "clone") return state == VoiceState::speaker && ElevenVoices::supports(language);
    if (rule == "mac") return NeuralVoices::supports(language);
    if (rule == "apple" || rule == "text") return true;
    if (rule.starts_with("apple:")) return rule.size() > 6;
    if (rule.starts_with("mac:"))
        return state != VoiceState::speaker && NeuralVoices::supports(language) && isMacVoice(rule.substr(4));
    if (rule.starts_with("eleven:")) return ElevenVoices::supports(language);
    return false;
}

std::string VoicePlan::defaultChoice(VoiceState state, std::string_view language)
{
    if (state == VoiceState::speaker && ElevenVoices::supports(language)) return "clone";
    return NeuralVoices::supports(language) ? "mac" : "apple";
}

// A missing rule and one that is not valid for this language are treated alike: both give the
// default. "clone" saved under "male", for example, is ignored.
std::string VoicePlan::stored(VoiceState state, const std::string& language) const
{
    if (auto byState = rules.find(std::string(toString(state))); byState != rules.end())
        if (auto rule = byState->second.find(language); rule != byState->second.end())
            if (isValid(rule->second, state, language)) return rule->second;
    return defaultChoice(state, language);
}

std::string VoicePlan::macVoice(VoiceState state, const std::string& gender) const
{
    switch (state) {
    case VoiceState::male: return macMale;
    case VoiceState::female: return macFemale;
    case VoiceState::speaker: return womanSpeaking(gender) ? macFemale : macMale;
    }
    return macMale;
}

// Works in two stages: the rule yields a voice, then a voice that needs paidAllowed is swapped for
// a local one if that is false. Rules for mac, apple and text return at once, so the second stage
// sees just the eleven choices.
VoiceChoice VoicePlan::resolve(VoiceState state, const std::string& language, const std::string& cloneID,
                               const std::string& gender, bool paidAllowed) const
{
    VoiceState effective = state;
    std::string rule = stored(state, language);
    // Without a clone id the speaker is treated as a male or female voice. One more lookup is
    // enough, since stored() cannot return "clone" for these two states.
    if (rule == "clone" && cloneID.empty()) {
        effective = womanSpeaking(gender) ? VoiceState::female : VoiceState::male;
        rule = stored(effective, language);
    }
    VoiceChoice candidate;
    if (rule == "clone") {
        candidate = VoiceChoice::eleven(cloneID, true);
    } else if (rule == "mac") {
        return VoiceChoice::mac(macVoice(effective, gender));
    } else if (rule.starts_with("mac:")) {
        return VoiceChoice::mac(rule.substr(4));
    } else if (rule == "text") {
        return VoiceChoice::text();
    } else if (rule == "apple") {
        return VoiceChoice::apple();
    } else if (rule.starts_with("apple:")) {
        return VoiceChoice::appleVoice(rule.substr(6));
    } else {
        // Skips the 7 characters of "eleven:". With nothing after them, the configured id for the
        // gender is used, and if that is empty too, the result is text, whatever paidAllowed says.
        std::string id = rule.size() > 7 ? rule.substr(7) : "";
        if (id.empty()) {
            const bool woman =
                effective == VoiceState::female || (effective == VoiceState::speaker && womanSpeaking(gender));
            id = woman ? elevenFemale : elevenMale;
        }
        if (id.empty()) return VoiceChoice::text();
        candidate = VoiceChoice::eleven(std::move(id), false);
    }
    if (paidAllowed) return candidate;
    if (!NeuralVoices::supports(language)) return VoiceChoice::apple();
    VoiceState generic = effective;
    if (generic == VoiceState::speaker) generic = womanSpeaking(gender) ? VoiceState::female : VoiceState::male;
    // The replacement honours a mac voice named for the matching gender. Example: a female speaker
    // with a clone and paidAllowed false gets X if the "female" rule is "mac:X", otherwise
    // macFemale.
    const std::string genericRule = stored(generic, language);
    if (genericRule.starts_with("mac:")) return VoiceChoice::mac(genericRule.substr(4));
    return VoiceChoice::mac(macVoice(effective, gender));
}

// Builds the list in three steps: account entries, entries for every language, then entries of
// this language. The first and last may be missing; the middle list is merged in regardless.
Pronunciation::List VoicePlan::pronunciationsFor(const std::string& language) const
{
    Pronunciation::List list;
    if (auto it = accountPronunciations.find(language); it != accountPronunciations.end()) list = it->second;
    list = Pronunciation::merged(list, pronunciations);
    if (auto it = languagePronunciations.find(language); it != languagePronunciations.end())
        list = Pronunciation::merged(list, it->second);
    return list;
}

std::string_view toString(VoiceCheck::Engine engine)
{
    switch (engine) {
    case VoiceCheck::Engine::ki: return "KI-Stimme";
    case VoiceCheck::Engine::eleven: return "ElevenLabs";
    case VoiceCheck::Engine::apple: return "Apple";
    case VoiceCheck::Engine::text: return "nur Text";
    }
    return "nur Text";
}

// Matches the display words returned by toString(), so a changed label also changes what is
// accepted here.
std::optional<VoiceCheck::Engine> voiceCheckEngineFromString(std::string_view text)
{
    for (auto e :
         {VoiceCheck::Engine::ki, VoiceCheck::Engine::eleven, VoiceCheck::Engine::apple, VoiceCheck::Engine::text})
        if (toString(e) == text) return e;
    return std::nullopt;
}

namespace {

std::string joinedWith(const std::vector<std::string>& items, std::string_view separator)
{
    std::string out;
    for (const auto& item : items) {
        if (!out.empty()) out += separator;
        out += item;
    }
    return out;
}

} // namespace

std::string VoiceCheck::hint() const
{
    switch (state) {
    case State::ok:
        // With needsApple set, check() reports ok only if nothing is missing. The lines below
        // cover plans without an apple rule, where system voices are extra: with neither gender
        // installed, the text ends in "optional (fehlt m + w)".
        if (needsApple) return std::string(systemVoiceName) + " ✓";
        if (appleMale && appleFemale) return std::string(systemVoiceName) + " m + w auch da";
        return missingApple.empty()
                   ? std::string(systemVoiceName) + " optional"
                   : std::string(systemVoiceName) + " optional (fehlt " + joinedWith(missingApple, " + ") + ")";
    case State::missing:
        return std::string(systemVoiceName) + " fehlt: " + joinedWith(missingApple, " + ") +
               (NeuralVoices::supports(code) ? " · oder KI-Stimme wählen" : "");
    case State::textOnly: return "keine Stimme gewählt";
    }
    return "";
}

VoiceCheck VoiceChecklist::check(const std::string& language, const VoicePlan& plan,
                                 const std::vector<InstalledSystemVoice>& apple)
{
    VoiceCheck c;
    c.code = language;
    // Voices of other languages and those not marked good do not count as installed for a gender.
    for (const auto& v : apple)
        if (v.matches(language) && v.good) {
            if (v.gender == InstalledSystemVoice::Gender::male) c.appleMale = true;
            if (v.gender == InstalledSystemVoice::Gender::female) c.appleFemale = true;
        }
    // Adds each engine once, in the order speaker, male, female.
    auto note = [&](VoiceCheck::Engine e) {
        if (std::find(c.engines.begin(), c.engines.end(), e) == c.engines.end()) c.engines.push_back(e);
    };
    bool anyApple = false, needMale = false, needFemale = false;
    std::vector<std::string> identifiers;
    for (auto state : {VoiceState::speaker, VoiceState::male, VoiceState::female}) {
        const std::string rule = plan.stored(state, language);
        if (rule == "clone") {
            note(VoiceCheck::Engine::eleven);
        } else if (rule == "mac" || rule.starts_with("mac:")) {
            note(VoiceCheck::Engine::ki);
        } else if (rule == "text") {
            note(VoiceCheck::Engine::text);
        } else if (rule == "apple") {
            note(VoiceCheck::Engine::apple);
            anyApple = true;
            // The speaker may be a man or a woman, so a plain "apple" rule there asks for both
            // voices; the male and female states ask for one each.
            if (state != VoiceState::female) needMale = true;
            if (state != VoiceState::male) needFemale = true;
        } else if (rule.starts_with("apple:")) {
            note(VoiceCheck::Engine::apple);
            anyApple = true;
            identifiers.push_back(rule.substr(6));
        } else {
            note(VoiceCheck::Engine::eleven);
        }
    }
    const bool onlyText = c.engines == std::vector<VoiceCheck::Engine>{VoiceCheck::Engine::text};
    if (!anyApple) {
        c.needsApple = false;
        // Noted for the hint only: without an apple rule a missing system voice does not change
        // the state.
        if (!c.appleMale) c.missingApple.push_back("m");
        if (!c.appleFemale) c.missingApple.push_back("w");
        c.state = onlyText ? VoiceCheck::State::textOnly : VoiceCheck::State::ok;
    } else {
        c.needsApple = true;
        if (needMale && !c.appleMale) c.missingApple.push_back("männlich");
        if (needFemale && !c.appleFemale) c.missingApple.push_back("weiblich");
        for (const auto& id : identifiers) {
            // Searches the whole list by identifier, without regard to language or quality. One
            // entry is enough however many chosen voices are absent, hence the break.
            const bool installed = std::any_of(apple.begin(), apple.end(),
                                               [&](const InstalledSystemVoice& v) { return v.identifier == id; });
            if (!installed) {
                c.missingApple.push_back("gewählte Stimme");
                break;
            }
        }
        c.state = !c.missingApple.empty() ? VoiceCheck::State::missing
                  : onlyText              ? VoiceCheck::State::textOnly
                                          : VoiceCheck::State::ok;
    }
    // Text is dropped next to a real engine: eleven and text become eleven, while text alone
    // stays.
    if (c.engines.size() >= 2)
        c.engines.erase(std::remove(c.engines.begin(), c.engines.end(), VoiceCheck::Engine::text), c.engines.end());
    return c;
}

// Keeps the order of the languages; a code given twice is checked and listed twice.
std::vector<VoiceCheck> VoiceChecklist::check(const std::vector<std::string>& languages, const VoicePlan& plan,
                                              const std::vector<InstalledSystemVoice>& apple)
{
    std::vector<VoiceCheck> out;
    for (const auto& code : languages) out.push_back(check(code, plan, apple));
    return out;
}

// With two complete checks out of three the text is "Stimmen: 2 von 3 vollständig"; an empty list
// gives 0 von 0.
std::string VoiceChecklist::summary(const std::vector<VoiceCheck>& checks)
{
    const auto complete = std::count_if(checks.begin(), checks.end(), [](const VoiceCheck& c) { return c.complete(); });
    return "Stimmen: " + std::to_string(complete) + " von " + std::to_string(checks.size()) + " vollständig";
}

} // namespace kelvane
