// The interface-output section's rules: devices and the missing device, warnings, the lines'
// options and operations, line meters and the delay, the confirmations.

#include "app/audio/InterfaceRouting.hpp"

#include <gtest/gtest.h>

namespace kelvane {
namespace KELVANE_FILE_LOCAL {

namespace R = InterfaceRouting;

// Checks the rules behind the interface output: which devices and channels can be picked, which
// warnings and confirmations appear, and how the list of lines changes. Small builders make
// devices, languages and lines, and withLines stores them in a settings object that the rule
// functions then read or change in place. Several tests work on one settings object step by step,
// so a later check counts on the calls before it. Results are mostly compared as short strings,
// which covers order and content at once. The default transport here is "usb", a kind that needs
// no room confirmation.
OutputDeviceInfo device(std::string uid, std::string name, std::int64_t channels, bool isDefault = false,
                        std::string transport = "usb")
{
    return OutputDeviceInfo{std::move(uid), std::move(name), channels, isDefault, std::move(transport)};
}

// Leaving running empty means the status says nothing about the voice; voiceRunning then has to
// look at the lanes instead.
LanguageStatus language(std::string code, std::string name, bool audio = true,
                        std::optional<bool> running = std::nullopt)
{
    LanguageStatus l;
    l.code = std::move(code);
    l.name = std::move(name);
    l.audio = audio;
    l.voiceRunning = running;
    return l;
}

// channels must be a code that fromCode accepts, since its result is dereferenced unchecked.
InterfaceLine line(std::string code, std::string channels, double gain = 0)
{
    return InterfaceLine{std::move(code), *InterfaceChannels::fromCode(channels), gain};
}

// Goes through storeLines instead of filling fields by hand, so the settings have the form the
// rule functions expect; the first line's gain, for instance, is then read from gainDb.
InterfaceOutputSettings withLines(std::vector<InterfaceLine> lines)
{
    InterfaceOutputSettings s;
    R::storeLines(s, lines);
    return s;
}

// Writes a line as language@channels, such as "en@1/2". The gain is not part of it, so tests that
// care about gain check it separately.
std::vector<std::string> codes(const std::vector<InterfaceLine>& lines)
{
    std::vector<std::string> out;
    for (const auto& l : lines) out.push_back(l.language + "@" + l.channels.code());
    return out;
}

std::vector<std::string> titles(const std::vector<R::Entry>& list)
{
    std::vector<std::string> out;
    for (const auto& e : list) out.push_back(e.text);
    return out;
}

TEST(InterfaceRouting, DevicePickerEntriesAndTheMissingDevice)
{
    InterfaceOutputSettings fresh;
    const std::vector<OutputDeviceInfo> devices{device("a", "Lautsprecher", 2, false, "builtin"),
                                                device("b", "Focusrite 18i8", 8, true)};
    // With no device chosen a placeholder leads the list, and the computer's default device is
    // marked by a suffix.
    EXPECT_EQ(titles(R::deviceEntries(fresh, devices)),
              (std::vector<std::string>{"Bitte wählen", "Lautsprecher", "Focusrite 18i8 · Standard"}));
    // Without a choice the count is 2, not the 8 channels of the default device. Having chosen
    // nothing also does not count as a missing device.
    EXPECT_EQ(R::deviceChannels(fresh, devices), 2);
    EXPECT_FALSE(R::deviceMissing(fresh, devices));

    InterfaceOutputSettings gone;
    gone.deviceUID = "x";
    gone.deviceName = "MOTU 8A";
    EXPECT_EQ(R::deviceEntries(gone, devices)[0].text, "MOTU 8A (nicht angeschlossen)");
    EXPECT_TRUE(R::deviceMissing(gone, devices));
    EXPECT_EQ(R::missingText(gone), "MOTU 8A ist nicht angeschlossen. Die Ausgabe bleibt still und startet von selbst, "
                                    "sobald das Gerät wieder da ist.");
    // While the list is still empty the entry shows, the warning does not.
    EXPECT_EQ(R::deviceEntries(gone, {})[0].text, "MOTU 8A (nicht angeschlossen)");
    EXPECT_FALSE(R::deviceMissing(gone, {}));
    // Without a stored name the entry and the warning each use a general wording, so neither
    // starts with a gap.
    gone.deviceName = "";
    EXPECT_EQ(R::deviceEntries(gone, devices)[0].text, "Gerät (nicht angeschlossen)");
    EXPECT_TRUE(R::missingText(gone).starts_with("Das gewählte Gerät ist nicht angeschlossen."));
    // The fallback is the device flagged as default, here the second one. A list without such a
    // flag gives none, rather than its first device.
    EXPECT_EQ(R::fallbackDevice(devices)->uid, "b");
    EXPECT_FALSE(R::fallbackDevice({device("a", "A", 2)}));
}

TEST(InterfaceRouting, RoomSpeakersNeedConfirmationOnce)
{
    InterfaceOutputSettings s;
    const std::vector<OutputDeviceInfo> devices{device("spk", "Lautsprecher", 2, true, "builtin"),
                                                device("usb", "Interface", 8)};
    EXPECT_TRUE(R::needsRoomConfirmation("spk", s, devices));
    EXPECT_FALSE(R::needsRoomConfirmation("usb", s, devices));
    // A uid that is not in the device list asks nothing, as there is no transport to judge it by.
    EXPECT_FALSE(R::needsRoomConfirmation("nirgends", s, devices));
    // The confirmation is remembered by uid in the settings, so the same speaker is not asked
    // about twice.
    s.confirmedRoomDevices = {"spk"};
    EXPECT_FALSE(R::needsRoomConfirmation("spk", s, devices));

    // Whatever could be a loudspeaker in the room asks: only an audio interface and a virtual
    // sink do not.
    const struct {
        const char* transport;
        bool asks;
    } kinds[] = {{"builtin", true}, {"display", true}, {"airplay", true}, {"bluetooth", true},
                 {"other", true},   {"", true},        {"usb", false},    {"virtual", false}};
    // Every kind gets fresh settings, so no earlier confirmation can hide a question. An empty or
    // unrecognised transport asks too.
    for (const auto& art : kinds) {
        const std::vector<OutputDeviceInfo> single{device("x", "X", 2, false, art.transport)};
        EXPECT_EQ(R::needsRoomConfirmation("x", InterfaceOutputSettings{}, single), art.asks) << art.transport;
    }
}

TEST(InterfaceRouting, DuplicateChannelsAndTheSameDeviceWarning)
{
    // en on 1/2 and fr on 2 meet on channel 2, so both lines warn; es on 7/8 shares nothing.
    const std::vector<InterfaceLine> lines{line("en", "1/2"), line("fr", "2"), line("es", "7/8")};
    EXPECT_TRUE(R::duplicateChannelWarning(lines, 0, 8));
    EXPECT_TRUE(R::duplicateChannelWarning(lines, 1, 8));
    EXPECT_FALSE(R::duplicateChannelWarning(lines, 2, 8));
    // On a device where one of them has no channels, neither warns.
    const std::vector<InterfaceLine> far{line("en", "3/4"), line("fr", "4")};
    // The two lines meet on channel 4. With four channels that is a clash; with three, channel 4
    // does not exist and there is nothing to share.
    EXPECT_TRUE(R::duplicateChannelWarning(far, 0, 4));
    EXPECT_FALSE(R::duplicateChannelWarning(far, 0, 3));
    EXPECT_FALSE(R::duplicateChannelWarning(far, 1, 3));

    InterfaceOutputSettings s;
    s.enabled = true;
    s.deviceUID = "dev";
    const auto original = line("original", "1/2");
    // This combination warns; the checks after it change one condition at a time. An NDI input, an
    // unknown input device, a translated line instead of the original sound, or a switched-off
    // output each remove the warning.
    EXPECT_TRUE(R::sameDeviceWarning(original, s, "device", std::string("dev")));
    EXPECT_FALSE(R::sameDeviceWarning(original, s, "ndi", std::string("dev")));
    EXPECT_FALSE(R::sameDeviceWarning(original, s, "device", std::nullopt));
    EXPECT_FALSE(R::sameDeviceWarning(line("en", "1/2"), s, "device", std::string("dev")));
    s.enabled = false;
    EXPECT_FALSE(R::sameDeviceWarning(original, s, "device", std::string("dev")));
}

TEST(InterfaceRouting, StatusSymbols)
{
    using S = InterfaceOutputStatus::State;
    // off and waiting share the secondary tone, so the symbol alone tells them apart.
    EXPECT_EQ(R::statusSymbol(S::off), (R::StatusSymbol{"circle", Tone::secondary}));
    EXPECT_EQ(R::statusSymbol(S::waiting), (R::StatusSymbol{"clock", Tone::secondary}));
    EXPECT_EQ(R::statusSymbol(S::missing), (R::StatusSymbol{"exclamationmark.triangle.fill", Tone::orange}));
    EXPECT_EQ(R::statusSymbol(S::paused), (R::StatusSymbol{"pause.circle.fill", Tone::yellow}));
    EXPECT_EQ(R::statusSymbol(S::running), (R::StatusSymbol{"checkmark.circle.fill", Tone::green}));
}

TEST(InterfaceRouting, NextFreeChannelAndVoiceRunning)
{
    // Channels 1 to 3 are taken, which leaves 4 as a mono channel. When nothing is free, as in the
    // next check, the pair 1/2 is given out and shared.
    EXPECT_EQ(R::nextFreeChannel({line("en", "1/2"), line("fr", "3")}, 4).code(), "4");
    EXPECT_EQ(R::nextFreeChannel({line("en", "1/2"), line("fr", "3/4")}, 4).code(), "1/2");
    // A line whose choice does not exist on the device takes no channel away.
    EXPECT_EQ(R::nextFreeChannel({line("en", "7/8")}, 2).code(), "1");

    LaneStatus lane;
    lane.code = "fr";
    // Without a flag in the language status, a lane with the same code decides. The last two
    // checks set the flag, and it wins both ways: false despite a lane, true without one.
    EXPECT_TRUE(R::voiceRunning("fr", {language("fr", "Französisch")}, {lane}));
    EXPECT_FALSE(R::voiceRunning("fr", {language("fr", "Französisch")}, {}));
    EXPECT_FALSE(R::voiceRunning("fr", {language("fr", "Französisch", true, false)}, {lane}));
    EXPECT_TRUE(R::voiceRunning("es", {language("es", "Spanisch", true, true)}, {}));
}

TEST(InterfaceRouting, LanguageOptionsAndTheAddMenu)
{
    const std::vector<LanguageStatus> languages{language("en", "Englisch"), language("fr", "Französisch"),
                                                language("ar", "Arabisch", false)};
    const std::vector<InterfaceLine> lines{line("en", "1/2"), line("fr", "3")};
    // The options for the row that has en: its own language stays, fr is left out because another
    // line uses it, and the original sound comes last. Arabic is offered with a remark, as it has
    // no voice.
    auto options = R::languageOptions(lines, "en", languages);
    ASSERT_EQ(options.size(), 3u);
    EXPECT_EQ(options[0], (R::LangOption{"en", "Englisch"}));
    EXPECT_EQ(options[1], (R::LangOption{"ar", "Arabisch (ohne Stimme)"}));
    EXPECT_EQ(options[2], (R::LangOption{"original", "Originalton · ohne Übersetzung"}));
    // A language the translation no longer offers is still shown, by its code.
    auto gone = R::languageOptions({line("uk", "1/2")}, "uk", languages);
    EXPECT_EQ(gone.back(), (R::LangOption{"uk", "uk"}));

    auto menu = R::addMenu(lines, languages);
    // en and fr are in use and Arabic has no voice. Unlike the options of a row, the add menu
    // leaves a voiceless language out, so the original sound is all that keeps it enabled.
    EXPECT_TRUE(menu.languages.empty());
    EXPECT_TRUE(menu.original);
    EXPECT_TRUE(menu.enabled());
    // With the original sound on a line as well, nothing is left to add and the menu is disabled.
    auto full = R::addMenu({line("en", "1/2"), line("fr", "3"), line("original", "4")}, languages);
    EXPECT_FALSE(full.enabled());
}

TEST(InterfaceRouting, ChannelOptionsByDevice)
{
    auto titlesOf = [](const std::vector<InterfaceChannels>& list) {
        std::vector<std::string> out;
        for (const auto& c : list) out.push_back(c.title());
        return out;
    };
    // With false as second argument eight channels are cut to the short list: the first pair,
    // channels 1 and 2, and all.
    EXPECT_EQ(titlesOf(R::channelOptions(8, false, InterfaceChannels::stereo)),
              (std::vector<std::string>{"1/2 (Stereo)", "Kanal 1 mono", "Kanal 2 mono", "Alle Kanäle"}));
    // Three channels give no pair 3/4, since channel 4 is missing; channel 3 appears as mono only.
    EXPECT_EQ(
        titlesOf(R::channelOptions(3, true, InterfaceChannels::stereo)),
        (std::vector<std::string>{"1/2 (Stereo)", "Kanal 1 mono", "Kanal 2 mono", "Kanal 3 mono", "Alle Kanäle"}));
    // Four pairs, eight mono channels and the entry for all make 13. Index 3 is therefore the last
    // pair, and index 11 the last mono channel.
    auto eight = titlesOf(R::channelOptions(8, true, InterfaceChannels::stereo));
    EXPECT_EQ(eight.size(), 13u);
    EXPECT_EQ(eight[3], "7/8");
    EXPECT_EQ(eight[11], "Kanal 8 mono");
    // A single channel offers neither a pair nor the entry for all, and a current choice already
    // in the list is not repeated.
    EXPECT_EQ(titlesOf(R::channelOptions(1, true, InterfaceChannels::make(1, true))),
              (std::vector<std::string>{"Kanal 1 mono"}));
    // A choice the device lacks is kept at the end.
    EXPECT_EQ(titlesOf(R::channelOptions(1, true, InterfaceChannels::stereo)),
              (std::vector<std::string>{"Kanal 1 mono", "1/2 (Stereo)"}));
}

TEST(InterfaceRouting, GainStepsOfHalfADecibel)
{
    // Rounds to the nearest half, with ties going away from zero: 0.25 is half a step and becomes
    // 0.5, and -0.25 becomes -0.5. 3.2 is 6.4 steps, so 6 steps or 3.0; 3.3 is 6.6 steps, so 7 or
    // 3.5.
    EXPECT_DOUBLE_EQ(R::roundGain(0.25), 0.5);
    EXPECT_DOUBLE_EQ(R::roundGain(-0.25), -0.5);
    EXPECT_DOUBLE_EQ(R::roundGain(3.2), 3.0);
    EXPECT_DOUBLE_EQ(R::roundGain(3.3), 3.5);
    auto s = withLines({line("en", "1/2")});
    R::setLineGain(s, 0, 0.25);
    EXPECT_DOUBLE_EQ(s.gainDb, 0.5);
    // Index 5 does not exist with one line; the call changes nothing.
    R::setLineGain(s, 5, 3);
    EXPECT_DOUBLE_EQ(s.gainDb, 0.5);
    const auto de = NumberFormat::german();
    // The sign is written even for zero, with one decimal; the separator comes from the number
    // format passed in.
    EXPECT_EQ(R::gainText(0, de), "+0,0 dB");
    EXPECT_EQ(R::gainText(-0.5, de), "-0,5 dB");
    EXPECT_EQ(R::gainText(3, NumberFormat::english()), "+3.0 dB");
}

TEST(InterfaceRouting, AssignRemoveAndChannels)
{
    auto s = withLines({line("en", "1/2"), line("fr", "3")});
    // When adding, the index is not used: 0 is passed and the line still goes to the end. It gets
    // channel 4, the one that en on 1/2 and fr on 3 leave free on four channels.
    R::assignLanguage(s, "es", 0, true, 4);
    EXPECT_EQ(codes(s.lines()), (std::vector<std::string>{"en@1/2", "fr@3", "es@4"}));
    // All four channels are taken now, so the new line shares 1/2. The index 9 does no harm,
    // because this too is an addition.
    R::assignLanguage(s, "ar", 9, true, 4);
    EXPECT_EQ(codes(s.lines()).back(), "ar@1/2");
    // Without adding, the language at the index is replaced and its channel kept: fr@3 becomes
    // it@3.
    R::assignLanguage(s, "it", 1, false, 4);
    EXPECT_EQ(codes(s.lines())[1], "it@3");
    // The first line cannot be removed, so four lines remain. Index 3 below does remove one.
    R::removeLine(s, 0);
    EXPECT_EQ(s.lines().size(), 4u);
    R::removeLine(s, 3);
    EXPECT_EQ(s.lines().size(), 3u);
    // An unreadable channel code sets the pair 1/2; the previous channel 3 is not kept.
    R::setLineChannels(s, 1, "kaputt");
    EXPECT_EQ(codes(s.lines())[1], "it@1/2");
    R::setLineChannels(s, 1, "all");
    EXPECT_EQ(codes(s.lines())[1], "it@all");
}

TEST(InterfaceRouting, TheThreeLayouts)
{
    const std::vector<LanguageStatus> languages{language("en", "Englisch"), language("ar", "Arabisch", false),
                                                language("fr", "Französisch")};
    auto three = withLines({line("en", "1/2"), line("fr", "3/4"), line("es", "5", 3)});
    // With several lines the second one supplies the language. The stereo layout then puts the
    // first two on channels 1 and 2 as mono and drops es.
    auto second = R::stereoSecondLanguage(three.lines(), languages);
    EXPECT_EQ(second, "fr");
    R::layoutStereo(three, second);
    EXPECT_EQ(codes(three.lines()), (std::vector<std::string>{"en@1", "fr@2"}));

    auto one = withLines({line("en", "1/2")});
    // With a single line the second language comes from the offered ones: en is already used and
    // Arabic has no voice, so it is fr.
    second = R::stereoSecondLanguage(one.lines(), languages);
    EXPECT_EQ(second, "fr");
    R::layoutStereo(one, second);
    EXPECT_EQ(codes(one.lines()), (std::vector<std::string>{"en@1", "fr@2"}));
    auto alone = withLines({line("en", "1/2")});
    // Without a second language the one line still moves from the pair to channel 1, and channel 2
    // stays empty.
    R::layoutStereo(alone, std::nullopt);
    EXPECT_EQ(codes(alone.lines()), (std::vector<std::string>{"en@1"}));

    auto own = withLines({line("en", "1/2"), line("fr", "3/4"), line("es", "5")});
    // One channel per line from 1 upwards: with two channels the third line finds no place and is
    // dropped.
    R::layoutOwnChannels(own, 2);
    EXPECT_EQ(codes(own.lines()), (std::vector<std::string>{"en@1", "fr@2"}));

    auto all = withLines({line("en", "1/2", -3), line("fr", "3/4")});
    // Only the first line is kept, spread over all channels. Its gain of -3 must survive the
    // change of layout.
    R::layoutAllChannels(all);
    EXPECT_EQ(codes(all.lines()), (std::vector<std::string>{"en@all"}));
    EXPECT_DOUBLE_EQ(all.gainDb, -3);
}

TEST(InterfaceRouting, FittingTheLinesToANewDevice)
{
    const std::vector<OutputDeviceInfo> devices{device("mono", "Mono", 1), device("quad", "Quad", 4)};
    auto s = withLines({line("en", "3/4"), line("fr", "2"), line("es", "1")});
    s.deviceUID = "mono";
    // Neither 3/4 nor 2 exists on a one-channel device, so those lines move to 1 beside es.
    // Sharing is accepted here; no line is dropped.
    R::fitLinesToDevice(s, devices);
    EXPECT_EQ(codes(s.lines()), (std::vector<std::string>{"en@1", "fr@1", "es@1"}));
    auto q = withLines({line("en", "7/8"), line("fr", "3")});
    q.deviceUID = "quad";
    // Lines are judged one by one: 7/8 does not exist on four channels and becomes 1/2, while 3
    // stays as it is.
    R::fitLinesToDevice(q, devices);
    EXPECT_EQ(codes(q.lines()), (std::vector<std::string>{"en@1/2", "fr@3"}));
    auto none = withLines({line("en", "7/8")});
    none.deviceUID = "weg";
    // The chosen device is not in the list, so its channel count is unknown and the lines stay
    // untouched; an unplugged device thus keeps its routing.
    R::fitLinesToDevice(none, devices);
    EXPECT_EQ(codes(none.lines()), (std::vector<std::string>{"en@7/8"}));
}

TEST(InterfaceRouting, LineMetersAndTheDelayLine)
{
    EXPECT_DOUBLE_EQ(R::levelFraction(0), 0);
    // Zero has no value in decibels, so a dash is read out in place of a number.
    EXPECT_EQ(R::levelAccessValue(0), "–");
    EXPECT_DOUBLE_EQ(R::levelFraction(1.0), 1);
    EXPECT_DOUBLE_EQ(R::levelFraction(1.5), 1);
    EXPECT_TRUE(R::levelRed(1.0));
    EXPECT_EQ(R::levelAccessValue(1.0), "0 dB");
    // The meter runs in decibels from -60 to 0: 0.001 is 20 · log10(0.001) = -60 dB and sits at
    // the bottom. 0.0001 would be -80 dB but is reported as -60.
    EXPECT_NEAR(R::levelFraction(0.001), 0, 1e-9);
    EXPECT_FALSE(R::levelRed(0.001));
    EXPECT_EQ(R::levelAccessValue(0.001), "-60 dB");
    EXPECT_EQ(R::levelAccessValue(0.0001), "-60 dB");
    // 0.5 is about -6 dB, and (60 - 6) / 60 gives 0.9 of the meter's length.
    EXPECT_NEAR(R::levelFraction(0.5), 0.9, 0.01);
    EXPECT_TRUE(R::levelRed(0.95));
    EXPECT_FALSE(R::levelRed(0.9));

    const auto de = NumberFormat::german();
    InterfaceOutputStatus st;
    st.latency = 0.42;
    // latency alone gives no text; the line needs latencyFromStream. latency then only adds the
    // second half, which is gone again after the reset below.
    EXPECT_FALSE(R::delayText(st, de));
    st.latencyFromStream = 1.84;
    EXPECT_EQ(R::delayText(st, de), "Verzögerung Stimme → Ausgang ≈ 1,84 s · ab fertiger Stimme 0,42 s");
    st.latency.reset();
    st.latencyFromStream = 2.5;
    EXPECT_EQ(R::delayText(st, de), "Verzögerung Stimme → Ausgang ≈ 2,50 s");
}

TEST(InterfaceRouting, ConfirmationsTheirIdentifiersTextsAndActions)
{
    // The identifier joins the kind of question and its target. A voice for a new line has no
    // index and is written as -1, hence the two dashes in "voice-fr--1".
    EXPECT_EQ(R::Pending::roomFor("spk").id(), "room-spk");
    EXPECT_EQ(R::Pending::voiceFor("fr", 2).id(), "voice-fr-2");
    EXPECT_EQ(R::Pending::voiceFor("fr", std::nullopt).id(), "voice-fr--1");
    const auto spk = device("spk", "MacBook-Lautsprecher", 2, true, "builtin");
    EXPECT_EQ(R::Pending::fallbackTo(spk).id(), "fallback-spk");

    const std::vector<LanguageStatus> languages{language("fr", "Französisch")};
    auto room = R::dialog(R::Pending::roomFor("spk"), languages);
    EXPECT_EQ(room.heading, "Rückkopplung vermeiden");
    EXPECT_EQ(room.button, "Trotzdem ausgeben");
    EXPECT_EQ(room.text, "Nicht über Lautsprecher im Raum mit offenem Predigt-Mikrofon ausgeben – es kommt zu "
                         "Rückkopplung. Bitte Kopfhörer oder die Übersetzeranlage verwenden.");
    auto voice = R::dialog(R::Pending::voiceFor("fr", std::nullopt), languages);
    EXPECT_EQ(voice.heading, "Diese Sprache läuft gerade nicht");
    EXPECT_TRUE(voice.text.starts_with("Französisch läuft gerade nicht. Wird sie hinzugefügt"));
    // uk is not among the languages, so the text uses the code where a name would stand.
    EXPECT_TRUE(R::dialog(R::Pending::voiceFor("uk", 0), languages).text.starts_with("uk läuft gerade nicht."));
    // The fallback is a built-in speaker, so this one dialog also carries the feedback warning.
    // The USB headphones further down get the plain text.
    auto fallbackRoom = R::dialog(R::Pending::fallbackTo(spk), languages);
    EXPECT_EQ(fallbackRoom.text,
              "Die Standardausgabe des Computers (MacBook-Lautsprecher) ist ein Lautsprecher im Raum. "
              "Nicht über Lautsprecher im Raum mit offenem Predigt-Mikrofon ausgeben – es kommt zu "
              "Rückkopplung.");
    EXPECT_EQ(fallbackRoom.button, "Standardausgabe verwenden");
    auto fallback = R::dialog(R::Pending::fallbackTo(device("hp", "Kopfhörer", 2, true)), languages);
    EXPECT_EQ(fallback.text,
              "Das gewählte Gerät fehlt. Die Ausgabe geht dann auf die Standardausgabe des Computers (Kopfhörer).");

    const std::vector<OutputDeviceInfo> devices{spk, device("usb", "Interface", 8)};
    InterfaceOutputSettings s;
    // Confirming does three things at once: it selects the device, switches the output on and
    // remembers the uid. The second call must not list the uid twice.
    R::confirm(s, R::Pending::roomFor("spk"), devices);
    EXPECT_TRUE(s.enabled);
    EXPECT_EQ(s.deviceUID, "spk");
    R::confirm(s, R::Pending::roomFor("spk"), devices);
    EXPECT_EQ(s.confirmedRoomDevices, (std::vector<std::string>{"spk"}));

    InterfaceOutputSettings off = withLines({line("en", "7/8")});
    off.deviceUID = "weg";
    // Accepting the fallback changes the device but does not switch on an output that was off. It
    // also counts as the room confirmation, and the lines are fitted to the new device: 7/8 does
    // not exist on two channels and becomes 1/2.
    R::confirm(off, R::Pending::fallbackTo(spk), devices);
    EXPECT_EQ(off.deviceUID, "spk");
    EXPECT_FALSE(off.enabled);
    EXPECT_EQ(off.confirmedRoomDevices, (std::vector<std::string>{"spk"}));
    EXPECT_EQ(codes(off.lines()), (std::vector<std::string>{"en@1/2"}));
    EXPECT_FALSE(R::needsRoomConfirmation("spk", off, devices));

    auto v = withLines({line("en", "1/2")});
    R::confirm(v, R::Pending::voiceFor("fr", std::nullopt), devices);
    // Both channels of a device-less output are taken: the new line gets the pair.
    EXPECT_EQ(codes(v.lines()), (std::vector<std::string>{"en@1/2", "fr@1/2"}));
    // With an index the confirmed voice replaces the language of that line: fr at index 1 becomes
    // es, and the channels stay.
    R::confirm(v, R::Pending::voiceFor("es", 1), devices);
    EXPECT_EQ(codes(v.lines()), (std::vector<std::string>{"en@1/2", "es@1/2"}));
}

} // namespace KELVANE_FILE_LOCAL
} // namespace kelvane
