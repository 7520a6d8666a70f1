/*
 * Turns a RossTalk line or an OSC message into a ControlCommand. Each parse overload cuts its
 * input into words or path pieces, and one chain of keyword tests per written form picks the
 * factory that builds the command. Scene names, numbers and on/off words go through the same
 * helpers in both forms. Toggles stay abstract while parsing; resolved() later replaces them using
 * the session's state.
 */
#include "core/control/ControlCommand.hpp"

#include <charconv>
#include <string>

#include "core/control/ControlError.hpp"
#include "core/records/SessionInfo.hpp"
#include "core/text/Text.hpp"

namespace kelvane {

namespace {

using CommandKind = ControlCommand::Kind;

// Keywords compare after lower-casing; composed form, so a decomposed "ü" is the same word.
std::string commandKeyword(std::string_view word) { return text::nfc(text::lower(word)); }

// Runs of spaces and tabs separate; no other white space does.
std::vector<std::string> commandWords(std::string_view line)
{
    std::vector<std::string> words;
    std::size_t i = 0;
    while (i < line.size()) {
        while (i < line.size() && (line[i] == ' ' || line[i] == '\t')) ++i;
        const std::size_t begin = i;
        while (i < line.size() && line[i] != ' ' && line[i] != '\t') ++i;
        // Empty only when the line ends in separators, so no empty word is ever stored.
        if (i > begin) words.emplace_back(line.substr(begin, i - begin));
    }
    return words;
}

// Puts a free text back together from its words, with single spaces: "hints  a   b" from index 1
// gives "a b". An index past the end gives the empty text, which voice refuses and hints accepts.
std::string joinedWords(const std::vector<std::string>& words, std::size_t from)
{
    std::string joined;
    for (std::size_t i = from; i < words.size(); ++i) {
        if (!joined.empty()) joined += ' ';
        joined += words[i];
    }
    return joined;
}

// None means the word is neither on nor off, the empty word included; the callers turn that into a
// badArgument instead of assuming a state.
std::optional<bool> onOffWord(std::string_view word)
{
    const std::string w = commandKeyword(word);
    if (w == "on" || w == "1" || w == "true" || w == "ein" || w == "yes") return true;
    if (w == "off" || w == "0" || w == "false" || w == "aus" || w == "no") return false;
    return std::nullopt;
}

// Shared by both written forms. Inputs 1 and 2 yield toggles, which still need resolved() before
// they name a concrete action.
ControlCommand gpiCommand(std::int64_t number)
{
    if (number == 1) return ControlCommand::simple(CommandKind::toggleLive);
    if (number == 2) return ControlCommand::simple(CommandKind::toggleSong);
    if (number == 3) return ControlCommand::simple(CommandKind::stop);
    throw ControlError::badArgument("GPI " + std::to_string(number) +
                                    " ist nicht belegt (1 Start/Pause, 2 Lied, 3 Stop)");
}

// The pointer refers into `words`, so the vector must outlive it and stay unchanged while it is in
// use. Null stands for a missing word.
const std::string* wordAt(const std::vector<std::string>& words, std::size_t index)
{
    return index < words.size() ? &words[index] : nullptr;
}

// `words` still holds the keyword at index 0, so arguments begin at 1. The keyword arrives
// lower-cased and composed, while the arguments keep the case in which they were typed.
ControlCommand parseTextCommand(const std::string& keyword, const std::vector<std::string>& words)
{
    const std::string* first = wordAt(words, 1);
    const std::string* second = wordAt(words, 2);
    if (keyword == "start") return ControlCommand::simple(CommandKind::start);
    if (keyword == "pause") return ControlCommand::simple(CommandKind::pause);
    if (keyword == "resume" || keyword == "continue" || keyword == "weiter")
        return ControlCommand::simple(CommandKind::resume);
    if (keyword == "stop") return ControlCommand::simple(CommandKind::stop);
    if (keyword == "toggle") return ControlCommand::simple(CommandKind::toggleLive);
    if (keyword == "scene" || keyword == "szene") {
        if (!first) throw ControlError::badArgument("scene braucht einen Namen oder eine Nummer");
        const auto s = ControlCommand::scene(*first);
        if (!s) throw ControlError::badArgument("unbekannte Szene " + *first);
        return ControlCommand::sceneSwitch(*s);
    }
    if (keyword == "language" || keyword == "lang" || keyword == "sprache") {
        if (!first) throw ControlError::badArgument("language braucht einen Sprachcode");
        // A missing second word means on, so "language en" switches English on; a word that is
        // present but unknown is an error.
        const auto on = second ? onOffWord(*second) : std::optional<bool>(true);
        if (!on) throw ControlError::badArgument("language: on oder off");
        return ControlCommand::language(text::lower(*first), *on);
    }
    if (keyword == "voice" || keyword == "stimme") {
        std::string profile = joinedWords(words, 1);
        if (profile.empty()) throw ControlError::badArgument("voice braucht ein Profil");
        return ControlCommand::voice(std::move(profile));
    }
    if (keyword == "glossary" || keyword == "glossar") {
        // A term is required here, so the join below starts at an existing word and cannot be
        // empty.
        if (!first || commandKeyword(*first) != "add" || !second)
            throw ControlError::badArgument("glossary add <Begriff>");
        return ControlCommand::glossaryAdd(joinedWords(words, 2));
    }
    if (keyword == "recording" || keyword == "record" || keyword == "aufzeichnung") {
        // Unlike language, a bare "recording" is refused: the missing word becomes an empty view,
        // which onOffWord does not recognise.
        const auto on = onOffWord(first ? std::string_view(*first) : std::string_view());
        if (!on) throw ControlError::badArgument("recording: on oder off");
        return ControlCommand::recording(*on);
    }
    // No words after the keyword is valid and yields an empty hint text.
    if (keyword == "hints" || keyword == "hinweise") return ControlCommand::hints(joinedWords(words, 1));
    if (keyword == "gpi") {
        const auto number = first ? ControlCommand::integer(*first) : std::nullopt;
        if (!number) throw ControlError::badArgument("GPI braucht eine Nummer");
        return gpiCommand(*number);
    }
    if (keyword == "cc") {
        if (!first) throw ControlError::badArgument("CC braucht bank:button");
        // Splits "bank:button" at the colons and drops empty pieces: "1:3" gives "1" and "3", and
        // so does "1::3".
        std::vector<std::string> pieces;
        std::size_t begin = 0;
        // After a trailing colon `begin` equals the size; that last pass finds no further colon,
        // adds nothing and breaks.
        while (begin <= first->size()) {
            const std::size_t colon = first->find(':', begin);
            const std::size_t end = colon == std::string::npos ? first->size() : colon;
            if (end > begin) pieces.push_back(first->substr(begin, end - begin));
            if (colon == std::string::npos) break;
            begin = colon + 1;
        }
        // The bank is not evaluated. The button is the second piece, or the next word for "cc 1
        // 3"; with neither, as in "cc 3", it stays empty and integer() refuses it below.
        std::string button;
        if (pieces.size() >= 2)
            button = pieces[1];
        else if (second)
            button = *second;
        const auto number = ControlCommand::integer(button);
        if (!number) throw ControlError::badArgument("CC braucht bank:button");
        // The button number follows the scene shortcut rule, so 0 and 7 select the pause.
        const auto s = ControlCommand::scene(*number);
        if (!s) throw ControlError::badArgument("CC: Szene " + std::to_string(*number) + " gibt es nicht");
        return ControlCommand::sceneSwitch(*s);
    }
    throw ControlError::unknownCommand(keyword);
}

// `head` is the first path piece after the prefix and `pathValue` the second. Where a command
// accepts its value in either place, the path wins over the arguments. `address` serves only the
// error text, so the controller sees what it sent.
ControlCommand parseOSCCommand(std::string_view address, const std::string& head,
                               const std::optional<std::string>& pathValue, const std::vector<std::string>& args)
{
    const std::string* arg1 = wordAt(args, 0);
    const std::string* arg2 = wordAt(args, 1);
    if (head == "start") return ControlCommand::simple(CommandKind::start);
    if (head == "pause") return ControlCommand::simple(CommandKind::pause);
    if (head == "resume") return ControlCommand::simple(CommandKind::resume);
    if (head == "stop") return ControlCommand::simple(CommandKind::stop);
    if (head == "toggle") return ControlCommand::simple(CommandKind::toggleLive);
    if (head == "song") return ControlCommand::simple(CommandKind::toggleSong);
    if (head == "scene") {
        std::optional<std::string> value = pathValue;
        if (!value && arg1) value = *arg1;
        if (!value) throw ControlError::badArgument("scene braucht einen Namen");
        const auto s = ControlCommand::scene(*value);
        if (!s) throw ControlError::badArgument("unbekannte Szene " + *value);
        return ControlCommand::sceneSwitch(*s);
    }
    if (head == "language") {
        std::string code;
        const std::string* flag = nullptr;
        // With the code in the path the flag is the first argument, otherwise the second. For
        // "/kelvanelive/language/en" with F, the argument text is "0", so `code` is "en" and the
        // result is off.
        if (pathValue) {
            code = *pathValue;
            flag = arg1;
        } else {
            if (arg1) code = *arg1;
            flag = arg2;
        }
        if (code.empty()) throw ControlError::badArgument("language braucht einen Sprachcode");
        const auto on = flag ? onOffWord(*flag) : std::optional<bool>(true);
        if (!on) throw ControlError::badArgument("language: on oder off");
        return ControlCommand::language(std::move(code), *on);
    }
    if (head == "voice") {
        std::string profile;
        if (pathValue)
            profile = *pathValue;
        else if (arg1)
            profile = *arg1;
        if (profile.empty()) throw ControlError::badArgument("voice braucht ein Profil");
        return ControlCommand::voice(std::move(profile));
    }
    if (head == "glossary") {
        // A plain comparison is enough for "add", because the path was lower-cased before it was
        // split.
        if (!pathValue || *pathValue != "add" || !arg1 || arg1->empty())
            throw ControlError::badArgument("glossary/add s <Begriff>");
        // Only the first argument is taken, so a term of several words must arrive as one OSC
        // string.
        return ControlCommand::glossaryAdd(*arg1);
    }
    if (head == "recording") {
        // Stays empty when neither path nor argument gives a value, which onOffWord then refuses.
        std::string flag;
        if (pathValue)
            flag = *pathValue;
        else if (arg1)
            flag = *arg1;
        const auto on = onOffWord(flag);
        if (!on) throw ControlError::badArgument("recording: 1 oder 0");
        return ControlCommand::recording(*on);
    }
    // Reads the argument alone and ignores a path value; without an argument the hint text is
    // empty.
    if (head == "hints") return ControlCommand::hints(arg1 ? *arg1 : std::string());
    if (head == "gpi") {
        std::optional<std::int64_t> number;
        if (pathValue)
            number = ControlCommand::integer(*pathValue);
        else if (arg1)
            number = ControlCommand::integer(*arg1);
        if (!number) throw ControlError::badArgument("gpi braucht eine Nummer");
        return gpiCommand(*number);
    }
    if (head == "cc") {
        std::optional<std::int64_t> number;
        if (pathValue)
            number = ControlCommand::integer(*pathValue);
        else if (!args.empty())
            number = ControlCommand::integer(args.back());
        if (!number) throw ControlError::badArgument("cc braucht eine Nummer");
        const auto s = ControlCommand::scene(*number);
        if (!s) throw ControlError::badArgument("cc: Szene " + std::to_string(*number) + " gibt es nicht");
        return ControlCommand::sceneSwitch(*s);
    }
    throw ControlError::unknownCommand(std::string(address));
}

} // namespace

// Base of the other factories. Fields that a kind does not use keep their defaults, which matters
// because operator== compares them all.
ControlCommand ControlCommand::simple(Kind kind)
{
    ControlCommand c;
    c.kind = kind;
    return c;
}

ControlCommand ControlCommand::sceneSwitch(Scene scene)
{
    ControlCommand c = simple(Kind::scene);
    c.sceneValue = scene;
    return c;
}

ControlCommand ControlCommand::language(std::string code, bool on)
{
    ControlCommand c = simple(Kind::language);
    c.text = std::move(code);
    c.on = on;
    return c;
}

ControlCommand ControlCommand::voice(std::string profile)
{
    ControlCommand c = simple(Kind::voice);
    c.text = std::move(profile);
    return c;
}

ControlCommand ControlCommand::glossaryAdd(std::string term)
{
    ControlCommand c = simple(Kind::glossaryAdd);
    c.text = std::move(term);
    return c;
}

ControlCommand ControlCommand::recording(bool on)
{
    ControlCommand c = simple(Kind::recording);
    c.on = on;
    return c;
}

ControlCommand ControlCommand::hints(std::string text)
{
    ControlCommand c = simple(Kind::hints);
    c.text = std::move(text);
    return c;
}

ControlCommand ControlCommand::parse(std::string_view line)
{
    const auto words = commandWords(text::trim(line));
    // Guards front() below: a blank line has no words and is reported as an unknown command with
    // empty text.
    if (words.empty()) throw ControlError::unknownCommand("");
    return parseTextCommand(commandKeyword(words.front()), words);
}

ControlCommand ControlCommand::parse(std::string_view address, const std::vector<ControlArgument>& arguments)
{
    // Everything below is cut from this copy, so a path value is always lower-case, while string
    // arguments keep their case. It must outlive `rest`, which is a view into it.
    const std::string lowered = text::lower(address);
    std::optional<std::string_view> prefix;
    for (std::string_view p : oscPrefixes)
        if (lowered.starts_with(p)) {
            prefix = p;
            break;
        }
    if (!prefix) throw ControlError::unknownCommand(std::string(address));
    std::vector<std::string> pieces;
    std::string_view rest = std::string_view(lowered).substr(prefix->size());
    // Collects the non-empty pieces: "/kelvanelive/scene/3" leaves "scene/3" and gives "scene" and
    // "3". Doubled or trailing slashes add nothing.
    while (!rest.empty()) {
        const std::size_t slash = rest.find('/');
        // Without a further slash the length is npos, and substr then takes the whole remainder.
        const std::string_view piece = rest.substr(0, slash);
        if (!piece.empty()) pieces.emplace_back(piece);
        if (slash == std::string_view::npos) break;
        rest.remove_prefix(slash + 1);
    }
    // An address that is just the prefix names no command; the check also protects pieces[0]
    // below.
    if (pieces.empty()) throw ControlError::unknownCommand(std::string(address));
    std::optional<std::string> pathValue;
    // Pieces after the second are not looked at.
    if (pieces.size() >= 2) pathValue = pieces[1];
    std::vector<std::string> args;
    args.reserve(arguments.size());
    // As text, OSC values pass through the same word rules as a typed line: T becomes "1", which
    // onOffWord reads as on, and 3.0 becomes "3", which integer() accepts.
    for (const auto& a : arguments) args.push_back(a.text());
    return parseOSCCommand(address, pieces[0], pathValue, args);
}

// Call it with a fresh status, since the result depends on the state at that moment and is no
// longer a toggle.
ControlCommand ControlCommand::resolved(const SessionInfo& status) const
{
    if (kind == Kind::toggleLive) {
        // `paused` counts only while the session is live; one that is not live is started whatever
        // the flag says.
        if (!status.live) return simple(Kind::start);
        return simple(status.paused ? Kind::resume : Kind::pause);
    }
    // Any scene other than song switches to song. From song it goes to sermon, not back to the
    // scene that was active before.
    if (kind == Kind::toggleSong) return sceneSwitch(status.scene == Scene::song ? Scene::sermon : Scene::song);
    return *this;
}

std::string ControlCommand::logDescription() const
{
    // No default label, so a compiler can warn when a new Kind is missing here.
    switch (kind) {
    // Lookup before "::" ignores functions and variables, so scene:: and text:: mean the
    // namespaces although members have the same names.
    case Kind::scene: return "scene " + std::string(scene::id(sceneValue));
    case Kind::language: return "language " + text + (on ? " on" : " off");
    case Kind::voice: return "voice " + text;
    case Kind::glossaryAdd: return "glossary add (" + std::to_string(text::graphemeCount(text)) + " Zeichen)";
    case Kind::recording: return on ? "recording on" : "recording off";
    case Kind::hints: return "hints (" + std::to_string(text::graphemeCount(text)) + " Zeichen)";
    case Kind::start: return "start";
    case Kind::pause: return "pause";
    case Kind::resume: return "resume";
    case Kind::stop: return "stop";
    case Kind::toggleLive: return "toggle live";
    case Kind::toggleSong: return "toggle song";
    }
    return {};
}

std::optional<Scene> ControlCommand::scene(std::int64_t number)
{
    // Must come before the loop, because these two numbers mean the pause regardless of the
    // shortcuts.
    if (number == 0 || number == 7) return Scene::pause;
    // A scene without a shortcut is skipped and can be reached by name only.
    for (Scene s : scene::allCases)
        if (auto shortcut = scene::shortcut(s); shortcut && *shortcut == number) return s;
    return std::nullopt;
}

std::optional<Scene> ControlCommand::scene(std::string_view named)
{
    const std::string_view trimmed = text::trim(named);
    // Text that is a number is decided here for good: "9" gives none and is not tried as a name.
    if (auto number = integer(trimmed)) return scene(*number);
    const std::string lowered = commandKeyword(trimmed);
    if (auto raw = scene::fromRawValue(lowered)) return raw;
    // Both sides go through commandKeyword, so capitals and decomposed umlauts in the input do not
    // prevent a match with a title.
    for (Scene s : scene::allCases)
        if (commandKeyword(scene::title(s)) == lowered) return s;
    return std::nullopt;
}

std::optional<std::int64_t> ControlCommand::integer(std::string_view text)
{
    // from_chars takes a "-" but no "+".
    std::string_view digits = text;
    // Removes at most one sign, so "+-3" fails at the digit test.
    if (!digits.empty() && (digits.front() == '+' || digits.front() == '-')) digits.remove_prefix(1);
    // Covers the empty text and a lone sign, and so makes text.front() below valid.
    if (digits.empty()) return std::nullopt;
    for (char c : digits)
        if (c < '0' || c > '9') return std::nullopt;
    // A minus stays in for from_chars to read: "+7" is parsed as "7", "-3" as "-3".
    const std::string_view parsed = text.front() == '+' ? digits : text;
    std::int64_t value = 0;
    const auto [end, ec] = std::from_chars(parsed.data(), parsed.data() + parsed.size(), value);
    // The characters are already checked, so what fails here is a number outside 64 bits.
    if (ec != std::errc{} || end != parsed.data() + parsed.size()) return std::nullopt;
    return value;
}

} // namespace kelvane
