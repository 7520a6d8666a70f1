/*
 * Checks how text lines and OSC messages become control commands, which German message a bad one
 * produces, and how a toggle is settled against the state of the session. Two overloads of parse()
 * read the two input forms and end in the same command values. The case tables pair an input with
 * either a command or an error message, and small helpers turn a thrown error into its message so
 * that both fit one comparison. A recording target then shows that execute() resolves a toggle
 * first and performs the resolved command.
 */
#include "core/control/ControlCommand.hpp"

#include <limits>
#include <tuple>
#include <variant>

#include <gtest/gtest.h>

#include "core/control/ControlError.hpp"
#include "core/control/ControlTarget.hpp"
#include "core/records/SessionInfo.hpp"
#include "support/RunAwaitable.hpp"

namespace kelvane {
namespace KELVANE_FILE_LOCAL {

TEST(ControlCommand, SceneNamesAndNumbers)
{
    // Scene names ignore case and surrounding white space, accept "ue" for "ü" and must fit as a
    // whole, so "pausen" is no scene. Of the numbers, 0 and 7 both mean pause, while 8 and -1 give
    // nothing. A number too long for an int also gives nothing instead of throwing.
    const std::pair<const char*, std::optional<Scene>> cases[] = {
        {"predigt", Scene::sermon},
        {" Lied \n", Scene::song},
        {"FÜRBITTEN", Scene::intercessions},
        {"Fuerbitten", Scene::intercessions},
        {"5", Scene::song},
        {"+1", Scene::sermon},
        {"0", Scene::pause},
        {"7", Scene::pause},
        {"8", std::nullopt},
        {"-1", std::nullopt},
        {"pausen", std::nullopt},
        {"", std::nullopt},
        {"99999999999999999999", std::nullopt},
    };
    for (const auto& [name, expected] : cases)
        EXPECT_EQ(ControlCommand::scene(std::string_view(name)), expected) << name;
    // integer() accepts a sign but, unlike scene(), no surrounding blank. A sign without digits is
    // not a number.
    EXPECT_EQ(ControlCommand::integer("-12"), -12);
    EXPECT_EQ(ControlCommand::integer(" 1"), std::nullopt);
    EXPECT_EQ(ControlCommand::integer("+"), std::nullopt);
}

TEST(ControlError, MessagesOfTheKinds)
{
    EXPECT_EQ(ControlError::unknownCommand("").message(), "leerer Befehl");
    EXPECT_EQ(ControlError::unknownCommand("tanz").message(), "unbekannter Befehl tanz");
    EXPECT_EQ(ControlError::badArgument("RossTalk ist aus").message(), "RossTalk ist aus");
    EXPECT_EQ(ControlError::unsupported("voice").message(), "voice wird noch nicht unterstützt");
    // what() must carry the same text as message(), for handlers that know only the standard
    // exception. It returns a C string, so the macro that compares characters is needed; EXPECT_EQ
    // would compare addresses.
    EXPECT_STREQ(ControlError::unsupported("voice").what(), "voice wird noch nicht unterstützt");
}

using Kind = ControlCommand::Kind;

// The command a line gives, or the message it fails with.
std::variant<ControlCommand, std::string> lineResult(const std::string& line)
{
    // Only ControlError becomes a message. Another exception type escapes and fails the test
    // instead of passing as an expected text.
    try {
        return ControlCommand::parse(std::string_view(line));
    } catch (const ControlError& e) {
        return e.message();
    }
}

std::variant<ControlCommand, std::string> oscResult(const std::string& address, std::vector<ControlArgument> args)
{
    // The address and its arguments come separately here, as in an OSC message, but the result has
    // the same shape as for a line.
    try {
        return ControlCommand::parse(address, args);
    } catch (const ControlError& e) {
        return e.message();
    }
}

using Expected = std::variant<ControlCommand, std::string>;

TEST(ControlCommand, TextLines)
{
    // Shared by the spellings below, which must all give this one command: German and English
    // keyword, upper case, "ue", a decomposed umlaut and the number 6.
    const ControlCommand intercessions = ControlCommand::sceneSwitch(Scene::intercessions);
    // The first word picks the command, in any case and in German or English; an unknown one is
    // quoted in lower case, so "FOO" is reported as "foo". Words that a command does not need are
    // ignored, which is why "toggle song" still toggles the live state and "scene Lied Teil 2" is
    // the song scene. Runs of blanks inside an argument shrink to one: "Anna  Maria" becomes "Anna
    // Maria". Error messages name the English command even if the German word was typed.
    const std::pair<std::string, Expected> cases[] = {
        {"", std::string("leerer Befehl")},
        {" \t \r\n", std::string("leerer Befehl")},
        {"  START \r\n", ControlCommand::simple(Kind::start)},
        {"Start now please", ControlCommand::simple(Kind::start)},
        {"foo bar", std::string("unbekannter Befehl foo")},
        {"FOO", std::string("unbekannter Befehl foo")},
        {"weiter", ControlCommand::simple(Kind::resume)},
        {"continue", ControlCommand::simple(Kind::resume)},
        {"toggle song", ControlCommand::simple(Kind::toggleLive)},
        {"szene Fürbitten", intercessions},
        {"scene FUERBITTEN", intercessions},
        {"scene fürbitten", intercessions},
        // "ü" written as u and a combining diaeresis.
        {"scene fu\xcc\x88rbitten", intercessions},
        {"scene 6", intercessions},
        {"scene 0", ControlCommand::sceneSwitch(Scene::pause)},
        {"scene 7", ControlCommand::sceneSwitch(Scene::pause)},
        {"scene 8", std::string("unbekannte Szene 8")},
        {"scene", std::string("scene braucht einen Namen oder eine Nummer")},
        {"scene Lied Teil 2", ControlCommand::sceneSwitch(Scene::song)},
        {"language EN", ControlCommand::language("en", true)},
        {"lang fr aus", ControlCommand::language("fr", false)},
        {"sprache de vielleicht", std::string("language: on oder off")},
        {"language", std::string("language braucht einen Sprachcode")},
        {"voice Anna  Maria", ControlCommand::voice("Anna Maria")},
        {"stimme", std::string("voice braucht ein Profil")},
        {"glossary add", std::string("glossary add <Begriff>")},
        {"glossary remove Segen", std::string("glossary add <Begriff>")},
        {"GLOSSAR ADD Heiliger Geist", ControlCommand::glossaryAdd("Heiliger Geist")},
        {"recording", std::string("recording: on oder off")},
        {"record YES", ControlCommand::recording(true)},
        {"aufzeichnung aus", ControlCommand::recording(false)},
        {"hints", ControlCommand::hints("")},
        {"hinweise Psalm  23", ControlCommand::hints("Psalm 23")},
        {"gpi 4", std::string("GPI 4 ist nicht belegt (1 Start/Pause, 2 Lied, 3 Stop)")},
        {"gpi x", std::string("GPI braucht eine Nummer")},
        {"gpi", std::string("GPI braucht eine Nummer")},
        {"gpi +1", ControlCommand::simple(Kind::toggleLive)},
        {"gpi 2", ControlCommand::simple(Kind::toggleSong)},
        {"gpi 3", ControlCommand::simple(Kind::stop)},
        {"cc 1:5", ControlCommand::sceneSwitch(Scene::song)},
        {"cc 1 5", ControlCommand::sceneSwitch(Scene::song)},
        {"cc 5", std::string("CC braucht bank:button")},
        {"cc", std::string("CC braucht bank:button")},
        {"cc 1:9", std::string("CC: Szene 9 gibt es nicht")},
        {"cc 1:3", ControlCommand::sceneSwitch(Scene::announcement)},
        {"cc 2:3", ControlCommand::sceneSwitch(Scene::announcement)},
        {"cc 1 3", ControlCommand::sceneSwitch(Scene::announcement)},
        {"cc ::1::3", ControlCommand::sceneSwitch(Scene::announcement)},
        // A carriage return inside a line is no separator: the keyword is "a\rb".
        {"a\rb", std::string("unbekannter Befehl a\rb")},
    };
    // For cc the bank must be present but does not affect the result: 1:3 and 2:3 both give scene
    // 3. Colons and blanks separate alike and repeated ones count once, so "::1::3" works too,
    // while a single number is refused. gpi accepts only the inputs 1 to 3 and reads "+1" as 1.
    for (const auto& [line, expected] : cases) EXPECT_EQ(lineResult(line), expected) << line;
}

TEST(ControlCommand, OSCAddresses)
{
    using A = ControlArgument;
    // Two address prefixes are accepted, whatever their case, and an unknown address is quoted
    // exactly as it was sent. A value may follow as a path segment or as an argument: scene/3 and
    // an argument of 5.0 both work, the float counting as a whole number. A language code in the
    // path is turned to lower case, whereas one sent as an argument keeps its case, as "EN" shows.
    // The switch for recording accepts 1.0 but refuses 0.5.
    const std::tuple<std::string, std::vector<A>, Expected> cases[] = {
        {"/KelvaneLive/Start", {}, ControlCommand::simple(Kind::start)},
        {"/tavrolux/stop", {}, ControlCommand::simple(Kind::stop)},
        {"/other/start", {}, std::string("unbekannter Befehl /other/start")},
        {"/KelvaneLive/", {}, std::string("unbekannter Befehl /KelvaneLive/")},
        {"/kelvanelive//", {}, std::string("unbekannter Befehl /kelvanelive//")},
        {"/kelvanelive/Tanz", {}, std::string("unbekannter Befehl /kelvanelive/Tanz")},
        {"/kelvanelive/toggle/song", {}, ControlCommand::simple(Kind::toggleLive)},
        {"/kelvanelive/song", {}, ControlCommand::simple(Kind::toggleSong)},
        {"/kelvanelive/scene", {A::string("Gebet")}, ControlCommand::sceneSwitch(Scene::prayer)},
        {"/kelvanelive/scene", {}, std::string("scene braucht einen Namen")},
        {"/kelvanelive/scene/3", {}, ControlCommand::sceneSwitch(Scene::announcement)},
        {"/kelvanelive/scene/9", {}, std::string("unbekannte Szene 9")},
        {"/kelvanelive/scene", {A::floating(5.0)}, ControlCommand::sceneSwitch(Scene::song)},
        {"/kelvanelive/language/EN", {}, ControlCommand::language("en", true)},
        {"/kelvanelive/language/en", {A::integer(0)}, ControlCommand::language("en", false)},
        {"/kelvanelive/language", {A::string("EN"), A::string("off")}, ControlCommand::language("EN", false)},
        {"/kelvanelive/language", {}, std::string("language braucht einen Sprachcode")},
        {"/kelvanelive/language/en", {A::string("nie")}, std::string("language: on oder off")},
        {"/kelvanelive/voice/anna", {}, ControlCommand::voice("anna")},
        {"/kelvanelive/voice", {}, std::string("voice braucht ein Profil")},
        {"/kelvanelive/glossary/add", {A::string("Segen")}, ControlCommand::glossaryAdd("Segen")},
        {"/kelvanelive/glossary", {A::string("Segen")}, std::string("glossary/add s <Begriff>")},
        {"/kelvanelive/glossary/add", {A::string("")}, std::string("glossary/add s <Begriff>")},
        {"/kelvanelive/recording", {A::floating(1.0)}, ControlCommand::recording(true)},
        {"/kelvanelive/recording", {A::floating(0.5)}, std::string("recording: 1 oder 0")},
        {"/kelvanelive/recording", {A::integer(1)}, ControlCommand::recording(true)},
        {"/kelvanelive/recording/off", {}, ControlCommand::recording(false)},
        {"/kelvanelive/recording", {}, std::string("recording: 1 oder 0")},
        {"/kelvanelive/hints/abc", {}, ControlCommand::hints("")},
        {"/kelvanelive/hints", {A::string("Psalm 23")}, ControlCommand::hints("Psalm 23")},
        {"/kelvanelive/gpi/1", {}, ControlCommand::simple(Kind::toggleLive)},
        {"/kelvanelive/gpi", {A::integer(3)}, ControlCommand::simple(Kind::stop)},
        {"/kelvanelive/gpi", {}, std::string("gpi braucht eine Nummer")},
        {"/kelvanelive/gpi/9", {}, std::string("GPI 9 ist nicht belegt (1 Start/Pause, 2 Lied, 3 Stop)")},
        {"/kelvanelive/cc", {A::integer(1), A::integer(2)}, ControlCommand::sceneSwitch(Scene::prayer)},
        {"/kelvanelive/cc", {}, std::string("cc braucht eine Nummer")},
        {"/kelvanelive/cc/9", {}, std::string("cc: Szene 9 gibt es nicht")},
    };
    // Some addresses differ from the text lines. A lone number after cc is taken as the scene,
    // where the line form demands bank and button; with two arguments, 1 and 2, the second picks
    // the scene. "add" must be part of the glossary address and cannot be left out, and text for
    // hints counts only as an argument, not as a path segment. The song toggle has an address of
    // its own, while toggle/song toggles the live state.
    for (const auto& [address, args, expected] : cases) EXPECT_EQ(oscResult(address, args), expected) << address;
}

TEST(ControlArgument, Text)
{
    // Whole floats print without a fraction, so that a controller sending 5.0 can still name scene
    // 5. Very small and very large values use the exponent form, even when they are whole numbers
    // such as 1e300.
    EXPECT_EQ(ControlArgument::floating(2.0).text(), "2");
    EXPECT_EQ(ControlArgument::floating(-3.0).text(), "-3");
    EXPECT_EQ(ControlArgument::floating(0.5).text(), "0.5");
    EXPECT_EQ(ControlArgument::floating(0.00001).text(), "1e-05");
    EXPECT_EQ(ControlArgument::floating(1e300).text(), "1e+300");
    // Infinity and NaN have no usable text, so nothing like "inf" or "nan" can reach the parser as
    // a word.
    EXPECT_EQ(ControlArgument::floating(std::numeric_limits<double>::infinity()).text(), "");
    EXPECT_EQ(ControlArgument::floating(std::numeric_limits<double>::quiet_NaN()).text(), "");
    EXPECT_EQ(ControlArgument::integer(-42).text(), "-42");
    EXPECT_EQ(ControlArgument::string("Gebet").text(), "Gebet");
}

TEST(ControlCommand, ResolvesTogglesAndDescribesItself)
{
    SessionInfo status;
    // A fresh status is not live, so the toggle means start. The fields are then changed one after
    // the other: live gives pause, and live together with paused gives resume. Each step builds on
    // the one before, so their order matters.
    EXPECT_EQ(ControlCommand::simple(Kind::toggleLive).resolved(status), ControlCommand::simple(Kind::start));
    status.live = true;
    EXPECT_EQ(ControlCommand::simple(Kind::toggleLive).resolved(status), ControlCommand::simple(Kind::pause));
    status.paused = true;
    EXPECT_EQ(ControlCommand::simple(Kind::toggleLive).resolved(status), ControlCommand::simple(Kind::resume));
    status.scene = Scene::song;
    // From the song the toggle goes to the sermon, and from another scene, here prayer, to the
    // song. It does not return to the scene that was active before the song.
    EXPECT_EQ(ControlCommand::simple(Kind::toggleSong).resolved(status), ControlCommand::sceneSwitch(Scene::sermon));
    status.scene = Scene::prayer;
    EXPECT_EQ(ControlCommand::simple(Kind::toggleSong).resolved(status), ControlCommand::sceneSwitch(Scene::song));
    // A command that is not a toggle passes through unchanged, whatever the status says.
    EXPECT_EQ(ControlCommand::voice("x").resolved(status), ControlCommand::voice("x"));

    // The log uses the German scene name, although the keyword before it is English.
    EXPECT_EQ(ControlCommand::sceneSwitch(Scene::song).logDescription(), "scene lied");
    EXPECT_EQ(ControlCommand::language("en", false).logDescription(), "language en off");
    EXPECT_EQ(ControlCommand::voice("Anna").logDescription(), "voice Anna");
    // Glossary terms and hints are logged by length only, so their wording stays out of the log.
    // The length counts characters: "Fürbitte" has 8 of them but takes 9 bytes in UTF-8.
    EXPECT_EQ(ControlCommand::glossaryAdd("Fürbitte").logDescription(), "glossary add (8 Zeichen)");
    EXPECT_EQ(ControlCommand::recording(true).logDescription(), "recording on");
    EXPECT_EQ(ControlCommand::hints("Psalm 23").logDescription(), "hints (8 Zeichen)");
    EXPECT_EQ(ControlCommand::simple(Kind::resume).logDescription(), "resume");
    EXPECT_EQ(ControlCommand::simple(Kind::toggleLive).logDescription(), "toggle live");
    EXPECT_EQ(ControlCommand::simple(Kind::toggleSong).logDescription(), "toggle song");
}

// Stands in for a session: it keeps the commands it receives in order and counts how often it is
// asked for its status. Its status is a default one, hence not live, unless a test changes
// current.
class RecordingTarget final : public ControlTarget {
public:
    SessionInfo current;
    int statusCalls = 0;
    std::vector<ControlCommand> performed;
    Task<void> perform(ControlCommand command) override
    {
        performed.push_back(command);
        co_return;
    }
    Task<SessionInfo> status() override
    {
        ++statusCalls;
        co_return current;
    }
};

TEST(ControlTarget, ExecuteAsksTheStatusOnlyForToggles)
{
    RecordingTarget target;
    EXPECT_EQ(test::runAwaitable(target.execute(ControlCommand::simple(Kind::start))),
              ControlCommand::simple(Kind::start));
    // A plain start needs no status, so the target was not asked.
    EXPECT_EQ(target.statusCalls, 0);
    // The return value is the resolved command: the target reports that it is not live, so the
    // toggle comes back as start.
    EXPECT_EQ(test::runAwaitable(target.execute(ControlCommand::simple(Kind::toggleLive))),
              ControlCommand::simple(Kind::start));
    EXPECT_EQ(target.statusCalls, 1);
    // The size is asserted before the access below, because an index past the end of the vector
    // would be undefined behaviour.
    ASSERT_EQ(target.performed.size(), 2u);
    // The target was handed start and not the toggle, so it need not know how toggles are settled.
    EXPECT_EQ(target.performed[1], ControlCommand::simple(Kind::start));
}

} // namespace KELVANE_FILE_LOCAL
} // namespace kelvane
