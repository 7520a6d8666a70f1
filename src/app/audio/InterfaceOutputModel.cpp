/*
 * Turns the app model's interface output settings, device list and status into the maps and lists
 * that QML binds to, and turns the section's actions back into settings changes. The decisions are
 * left to InterfaceRouting, and the getters compute afresh on each read. An action either goes
 * through commit() at once or parks a Pending in pending_, which stays open until confirm()
 * applies it, or cancel() or leaving the section drops it. Apart from the reference to the app
 * model, pending_ and shown_ are the only state held here.
 */
#include "app/audio/InterfaceOutputModel.hpp"

#include <QCoreApplication>

#include "app/base/LiveTexts.hpp"
#include "app/base/UiText.hpp"

namespace kelvane {

namespace R = InterfaceRouting;

namespace {

QString outputQ(const std::string& text) { return QString::fromStdString(text); }

} // namespace

InterfaceOutputModel::InterfaceOutputModel(AppModel& m, QObject* parent) : QObject(parent), model_(m)
{
    // output() and lines() share outputChanged, so it is raised for each source they read: the
    // settings, the devices, the status for its languages, and the audio kind and device UID for
    // the same-device warning. A getter that starts to read another source needs that signal here,
    // or the page keeps old values.
    for (auto signal : {&AppModel::interfaceSettingsChanged, &AppModel::outputDevicesChanged, &AppModel::statusChanged,
                        &AppModel::audioKindChanged, &AppModel::audioDeviceUIDChanged})
        connect(&m, signal, this, &InterfaceOutputModel::outputChanged);
    connect(&m, &AppModel::statusChanged, this, &InterfaceOutputModel::statusChanged);
    // Peaks have a signal of their own, so a meter update does not make the page read the device
    // and line lists again.
    connect(&m, &AppModel::interfaceLinePeaksChanged, this, &InterfaceOutputModel::levelsChanged);
    // The question's text can name a language out of the status, so a status change may reword it
    // while pending_ stays the same.
    connect(&m, &AppModel::statusChanged, this, &InterfaceOutputModel::questionChanged);
}

InterfaceOutputModel* InterfaceOutputModel::create(QQmlEngine* engine, QJSEngine*)
{
    AppModel* app = AppModel::create(engine, nullptr);
    return app ? new InterfaceOutputModel(*app) : nullptr;
}

std::int64_t InterfaceOutputModel::channels() const
{
    return R::deviceChannels(model_.interfaceSettings(), model_.outputDevices());
}

QVariantMap InterfaceOutputModel::output() const
{
    const auto& s = model_.interfaceSettings();
    const auto& devices = model_.outputDevices();
    const auto entries = R::deviceEntries(s, devices);
    QVariantList deviceList;
    int index = -1;
    // deviceEntries() adds an entry for an empty or absent deviceUID, so a row is found in those
    // cases too: with no device chosen the tag "" equals the empty UID and index becomes 0.
    for (std::size_t i = 0; i < entries.size(); ++i) {
        deviceList << QVariantMap{{"text", outputQ(entries[i].text)}, {"tag", outputQ(entries[i].tag)}};
        if (entries[i].tag == s.deviceUID) index = static_cast<int>(i);
    }
    const auto selected = R::selectedDevice(s, devices);
    const auto menu = R::addMenu(s.lines(), model_.status().languages);
    QVariantList add;
    for (const auto& o : menu.languages) add << QVariantMap{{"code", outputQ(o.code)}, {"text", outputQ(o.title)}};
    return {{"on", s.enabled},
            {"devices", deviceList},
            {"deviceIndex", index},
            {"channelsText", selected ? uiText(QString::number(selected->channels) + " Ausgänge") : QString()},
            {"missing", R::deviceMissing(s, devices)},
            {"missingText", outputQ(R::missingText(s))},
            {"fallbackPresent", R::fallbackDevice(devices).has_value()},
            {"add", add},
            {"addOriginal", menu.original},
            {"addEnabled", menu.enabled()}};
}

QVariantList InterfaceOutputModel::lines() const
{
    const auto& s = model_.interfaceSettings();
    const auto lines = s.lines();
    const auto n = channels();
    const bool selected = R::selectedDevice(s, model_.outputDevices()).has_value();
    const auto format = NumberFormat::ofLocale();
    QVariantList rows;
    for (std::size_t row = 0; row < lines.size(); ++row) {
        const auto& line = lines[row];
        QVariantList languageList;
        int languageIndex = -1;
        // The options leave out the other rows' languages but hold this row's own, so
        // languageIndex is found even when the session no longer lists the language.
        const auto options = R::languageOptions(lines, line.language, model_.status().languages);
        for (std::size_t i = 0; i < options.size(); ++i) {
            languageList << QVariantMap{{"text", outputQ(options[i].title)}, {"tag", outputQ(options[i].code)}};
            if (options[i].code == line.language) languageIndex = static_cast<int>(i);
        }
        QVariantList channelList;
        int channelIndex = -1;
        const auto choices = R::channelOptions(n, selected, line.channels);
        for (std::size_t i = 0; i < choices.size(); ++i) {
            channelList << QVariantMap{{"text", outputQ(choices[i].title())}, {"tag", outputQ(choices[i].code())}};
            if (choices[i] == line.channels) channelIndex = static_cast<int>(i);
        }
        rows << QVariantMap{{"code", outputQ(line.language)},
                            {"languages", languageList},
                            {"languageIndex", languageIndex},
                            {"channels", channelList},
                            {"channelIndex", channelIndex},
                            {"gain", line.gainDb},
                            {"gainText", outputQ(R::gainText(line.gainDb, format))},
                            {"removable", row > 0},
                            {"original", line.isOriginal()},
                            {"sameDevice", R::sameDeviceWarning(line, s, model_.audioKind(), model_.audioDeviceUID())},
                            {"duplicate", R::duplicateChannelWarning(lines, row, n)}};
    }
    return rows;
}

QVariantMap InterfaceOutputModel::status() const
{
    const auto& out = model_.status().interfaceOutput;
    // Without an interface output in the status the map holds "present" alone; the other keys
    // exist only when it is true.
    if (!out) return {{"present", false}};
    const auto symbol = R::statusSymbol(out->state);
    const auto delay = R::delayText(*out, NumberFormat::ofLocale());
    return {{"present", true},
            // Named as what it is the state of: "aus" beside an empty circle alone read as a
            // radio button without its label.
            {"text", uiText("Ausgabe: " + out->stateText)},
            {"symbol", outputQ(symbol.symbol)},
            {"tone", outputQ(std::string(toString(symbol.tone)))},
            {"delay", delay ? outputQ(*delay) : QString()}};
}

QVariantMap InterfaceOutputModel::levels() const
{
    QVariantMap out;
    // Keyed by the same language code that lines() gives as "code", so a row can look up its
    // meter. A language without a peak has no entry.
    for (const auto& [code, peak] : model_.interfaceLinePeaks())
        out[outputQ(code)] = QVariantMap{{"fill", R::levelFraction(peak)},
                                         {"red", R::levelRed(peak)},
                                         {"access", outputQ(R::levelAccessValue(peak))}};
    return out;
}

QVariantMap InterfaceOutputModel::question() const
{
    if (!pending_) return {{"open", false}};
    const auto d = R::dialog(*pending_, model_.status().languages);
    return {{"open", true},
            {"id", outputQ(pending_->id())},
            {"title", outputQ(d.heading)},
            {"text", outputQ(d.text)},
            {"button", outputQ(d.button)}};
}

void InterfaceOutputModel::shown(bool on)
{
    // A repeated call neither reads the devices again nor sets the metering again. As shown_
    // starts false, a first shown(false) does nothing.
    if (on == shown_) return;
    shown_ = on;
    if (on) model_.refreshOutputDevices();
    model_.setInterfaceMetering(on);
    if (!on) setPending(std::nullopt);
}

void InterfaceOutputModel::commit(const std::function<void(InterfaceOutputSettings&)>& change, bool debounce)
{
    // The change edits a copy, so several edits in one lambda, such as the device and its lines in
    // chooseDevice(), reach the app model as one step.
    InterfaceOutputSettings s = model_.interfaceSettings();
    change(s);
    model_.setInterfaceSettings(s);
    model_.saveInterfaceOutput(s, debounce);
}

void InterfaceOutputModel::setPending(std::optional<R::Pending> p)
{
    // Pending compares member by member: asking the same thing twice raises no signal, while
    // another row or UID counts as a new question and replaces the open one.
    if (pending_ == p) return;
    pending_ = std::move(p);
    Q_EMIT questionChanged();
}

void InterfaceOutputModel::setEnabled(bool on)
{
    const auto& s = model_.interfaceSettings();
    // Only switching on can ask. The settings stay untouched here; R::confirm() switches the
    // output on once the operator accepts.
    if (on && R::needsRoomConfirmation(s.deviceUID, s, model_.outputDevices())) {
        setPending(R::Pending::roomFor(s.deviceUID));
        // The switch stays off: its binding is told again.
        Q_EMIT outputChanged();
        return;
    }
    commit([on](InterfaceOutputSettings& s) { s.enabled = on; }, false);
}

void InterfaceOutputModel::chooseDevice(const QString& uidText)
{
    const std::string uid = uidText.toStdString();
    const auto& devices = model_.outputDevices();
    // A room speaker not yet accepted is still stored as the chosen device, but with the output
    // off. Confirming turns it on; cancelling leaves it chosen and off.
    const bool room = R::needsRoomConfirmation(uid, model_.interfaceSettings(), devices);
    commit(
        [&](InterfaceOutputSettings& s) {
            // The UID must be set first, because fitLinesToDevice() finds the device through
            // s.deviceUID and would otherwise fit the lines to the previous one.
            s.deviceUID = uid;
            R::fitLinesToDevice(s, devices);
            if (room) s.enabled = false;
        },
        false);
    if (room && model_.interfaceSettings().deviceUID == uid) setPending(R::Pending::roomFor(uid));
}

void InterfaceOutputModel::requestLanguage(const QString& codeText, int row, bool adding)
{
    const std::string code = codeText.toStdString();
    const auto& s = model_.interfaceSettings();
    const auto lines = s.lines();
    const auto r = static_cast<std::size_t>(std::max(row, 0));
    // Picking the language the row already has must not raise the voice question below.
    if (!adding && r < lines.size() && lines[r].language == code) return;
    // With the output off the language is committed without asking, and so is the original sound,
    // which has no translated voice to start.
    if (code != InterfaceLine::originalCode && s.enabled &&
        !R::voiceRunning(code, model_.status().languages, model_.lanes())) {
        // An empty row means adding; R::confirm() turns it back into the adding flag.
        setPending(R::Pending::voiceFor(code, adding ? std::nullopt : std::optional<std::size_t>(r)));
        // The picker shows the line's language again until the operator confirms.
        Q_EMIT outputChanged();
        return;
    }
    const auto n = channels();
    commit([&](InterfaceOutputSettings& s) { R::assignLanguage(s, code, r, adding, n); }, false);
}

void InterfaceOutputModel::setLineChannels(int row, const QString& code)
{
    // A negative row counts as row 0, since casting -1 to size_t would give a huge index. Rows
    // past the end are ignored by R::setLineChannels().
    commit(
        [&](InterfaceOutputSettings& s) {
            R::setLineChannels(s, static_cast<std::size_t>(std::max(row, 0)), code.toStdString());
        },
        false);
}

void InterfaceOutputModel::setLineGain(int row, double value)
{
    // The one commit that debounces, as a dragged slider can call this many times in a row.
    commit([&](InterfaceOutputSettings& s) { R::setLineGain(s, static_cast<std::size_t>(std::max(row, 0)), value); },
           true);
}

void InterfaceOutputModel::removeLine(int row)
{
    // A negative row becomes 0, which R::removeLine() refuses, so no line is lost.
    commit([&](InterfaceOutputSettings& s) { R::removeLine(s, static_cast<std::size_t>(std::max(row, 0))); }, false);
}

void InterfaceOutputModel::layoutStereo()
{
    const auto second = R::stereoSecondLanguage(model_.interfaceSettings().lines(), model_.status().languages);
    commit([&](InterfaceOutputSettings& s) { R::layoutStereo(s, second); }, false);
}

void InterfaceOutputModel::layoutOwnChannels()
{
    const auto n = channels();
    commit([&](InterfaceOutputSettings& s) { R::layoutOwnChannels(s, n); }, false);
}

void InterfaceOutputModel::layoutAllChannels()
{
    commit([](InterfaceOutputSettings& s) { R::layoutAllChannels(s); }, false);
}

void InterfaceOutputModel::askFallback()
{
    // Only opens the question; the device changes in confirm(). Without a default device nothing
    // happens.
    if (auto d = R::fallbackDevice(model_.outputDevices())) setPending(R::Pending::fallbackTo(*d));
}

void InterfaceOutputModel::confirm()
{
    if (!pending_) return;
    // Copied because setPending() clears pending_ while the commit still needs the question's
    // data.
    const auto p = *pending_;
    setPending(std::nullopt);
    const auto& devices = model_.outputDevices();
    commit([&](InterfaceOutputSettings& s) { R::confirm(s, p, devices); }, false);
}

void InterfaceOutputModel::cancel() { setPending(std::nullopt); }

} // namespace kelvane
