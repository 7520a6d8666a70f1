/*
 * Turns the app model's state into QVariantMaps for QML and passes the page's actions back to that
 * model. The constructor ties the app model's signals to the page's own notify signals; QML then
 * reads a property again and its getter composes the map afresh through InputTexts, so no map is
 * kept. A setter for the input therefore returns nothing: its effect comes back as a signal. The
 * speech model row is the exception, with its pick, last refusal and pace held here, and the code
 * that changes them must emit speechModelChanged itself.
 */
#include "app/audio/InputPageModel.hpp"

#include <QPointer>
#include <exception>

#include "app/audio/LevelDisplay.hpp"
#include "app/base/LiveTexts.hpp"
#include "app/base/UiText.hpp"
#include "core/util/ErrorText.hpp"
#include "platform/system/SystemChecks.hpp"

namespace kelvane {

namespace {

QString inputQ(const std::string& text) { return QString::fromStdString(text); }

// Only text and tag cross into QML; the `standard` flag of an entry is dropped, so the page knows
// the default input by its empty tag.
QVariantList inputEntries(const std::vector<InputTexts::Entry>& list)
{
    QVariantList out;
    for (const auto& e : list) out << QVariantMap{{"text", inputQ(e.text)}, {"tag", inputQ(e.tag)}};
    return out;
}

// The first match wins, and -1 means that no entry carries the tag. Pickers get the -1 unchanged,
// except the kind picker, which clamps it to 0.
int inputIndexOf(const std::vector<InputTexts::Entry>& list, const std::string& tag)
{
    for (std::size_t i = 0; i < list.size(); ++i)
        if (list[i].tag == tag) return static_cast<int>(i);
    return -1;
}

} // namespace

// The tones travel as their words from toString, so renaming one there also changes what the QML
// views compare against.
QVariantMap levelPictureVariant(const LevelPicture& b)
{
    return {{"green", b.greenUntil},      {"yellow", b.yellowUntil},
            {"red", b.redUntil},          {"mark", b.brandVisible},
            {"markX", b.markX},           {"markTone", inputQ(std::string(toString(b.markTone)))},
            {"number", inputQ(b.number)}, {"numberTone", inputQ(std::string(toString(b.numberTone)))},
            {"access", inputQ(b.access)}};
}

QVariantMap modelRowVariant(const InputTexts::ModelRow& z)
{
    return {{"options", inputEntries(z.options)},
            {"index", z.index},
            {"running", z.running},
            {"fraction", z.fraction},
            {"bar", z.bar},
            {"text", inputQ(z.text)},
            {"error", inputQ(z.error)},
            {"button", inputQ(z.button)}};
}

InputPageModel::InputPageModel(AppModel& m, InputTexts::LanguageName name, QObject* parent)
    : QObject(parent), model_(m), name_(std::move(name))
{
    // Without this fallback an empty function would reach InputTexts, which then shows bare
    // language codes instead of names.
    if (!name_) name_ = [](const std::string& code) { return SystemChecks::languageName(code); };
    // A value that source() reads shows up on the page only when one of these signals fires, so a
    // new value there needs its signal in this list. The loop works because the pointers share one
    // type; a signal with other parameters needs its own connect.
    for (auto signal : {&AppModel::audioKindChanged, &AppModel::audioDeviceUIDChanged, &AppModel::audioChannelChanged,
                        &AppModel::ndiSourceChanged, &AppModel::replayFileChanged, &AppModel::devicesChanged,
                        &AppModel::ndiSourcesChanged, &AppModel::ndiSearchingChanged, &AppModel::audioSavedChanged,
                        &AppModel::sessionLiveChanged})
        connect(&m, signal, this, &InputPageModel::sourceChanged);
    // The status belongs here because sermon() takes the automatic choice (sourceAuto) from it.
    for (auto signal : {&AppModel::sourceChanged, &AppModel::audibleLanguagesChanged, &AppModel::statusChanged,
                        &AppModel::changeFailuresChanged})
        connect(&m, signal, this, &InputPageModel::sermonChanged);
    // Change failures feed two maps: source() reads the one for "eingang", sermon() the one for
    // "predigtsprache".
    connect(&m, &AppModel::changeFailuresChanged, this, &InputPageModel::sourceChanged);
    for (auto signal : {&AppModel::silentSecondsChanged, &AppModel::statusChanged, &AppModel::lastLoudChanged})
        connect(&m, signal, this, &InputPageModel::levelChanged);
    // The audio kind counts here too, since the feedback notice depends on whether the input is a
    // device.
    for (auto signal : {&AppModel::listenChanged, &AppModel::audioKindChanged, &AppModel::statusChanged})
        connect(&m, signal, this, &InputPageModel::listeningChanged);
    // The pace must see the new status before the signal goes out: QML reads speechModel() in
    // answer to it, and the time left would otherwise rest on the previous fraction. see() and
    // rest() need the same clock, as they subtract its readings.
    connect(&m, &AppModel::statusChanged, this, [this] {
        speechModelTempo_.see(model_.status().modelDownload, model_.clock().sinceReferenceDate());
        Q_EMIT speechModelChanged();
    });
}

InputPageModel* InputPageModel::create(QQmlEngine* engine, QJSEngine*)
{
    AppModel* app = AppModel::create(engine, nullptr);
    return app ? new InputPageModel(*app) : nullptr;
}

// Each list is built once and used for both the entries and the index, so that the index fits the
// list the page receives.
QVariantMap InputPageModel::source() const
{
    const auto& m = model_;
    const auto kinds = InputTexts::kinds();
    const auto devices = InputTexts::deviceEntries(m.devices());
    const auto channels = InputTexts::channels(m.inputChannelCount());
    const auto ndi = InputTexts::ndiSources(m.ndiSource(), m.ndiSources());
    const auto file = InputTexts::replayFileEntry(m.replayFile());
    const auto takeover = InputTexts::takeover(m.audioSaved(), m.sessionLive(), m.changeFailure("eingang"));
    using Kind = InputTexts::Takeover::Kind;
    // These German words are keys for the page to compare, not display texts; they stay
    // untranslated, while "takeoverText" carries the wording.
    const char* takeoverKind = takeover.art == Kind::saved     ? "gespeichert"
                               : takeover.art == Kind::restart ? "neustart"
                               : takeover.art == Kind::error   ? "fehler"
                                                               : "nichts";
    // An index of -1 tells the page that the saved value is not in the list, such as a device that
    // is not among those found, or saved channel 5 on a device with 2 channels. No saved device
    // becomes "" and so matches the default entry at 0. Channel tags count from 0: channel 2 has
    // the tag "2" and reads "Kanal 3".
    return {{"kind", inputQ(InputTexts::kindForView(m.audioKind()))},
            {"kinds", inputEntries(kinds)},
            {"kindIndex", std::max(0, inputIndexOf(kinds, InputTexts::kindForView(m.audioKind())))},
            {"devices", inputEntries(devices)},
            {"deviceIndex", inputIndexOf(devices, m.audioDeviceUID().value_or(""))},
            {"channels", inputEntries(channels)},
            {"channelIndex", inputIndexOf(channels, std::to_string(m.audioChannel()))},
            {"ndiSources", inputEntries(ndi)},
            {"ndiIndex", inputIndexOf(ndi, m.ndiSource())},
            {"ndiSearching", m.ndiSearching()},
            {"ndiHint", inputQ(InputTexts::ndiHint(m.ndiSearching(), m.ndiSources().empty()))},
            {"file", inputQ(file.text)},
            {"fileChosen", file.selected},
            {"filePath", inputQ(m.replayFile())},
            {"takeover", takeoverKind},
            {"takeoverText", inputQ(takeover.text)}};
}

QVariantMap InputPageModel::sermon() const
{
    const auto options = InputTexts::sourceLanguages(model_.audibleLanguages(), model_.source(), name_);
    // The index is found in either case: "auto" stands at 0, and sourceLanguages() adds the
    // current language when the heard ones lack it.
    return {{"options", inputEntries(options)},
            {"index", inputIndexOf(options, InputTexts::sermonChoice(model_.status().sourceAuto, model_.source()))},
            {"audible", inputQ(InputTexts::audibleText(model_.audibleLanguages(), name_))},
            {"hint", inputQ(InputTexts::sermonHint(model_.audibleLanguages(), model_.source(), name_))},
            {"error", inputQ(model_.changeFailure("predigtsprache"))}};
}

QVariantMap InputPageModel::level() const
{
    const auto signal = InputTexts::signal(model_.silentSeconds(), model_.loudSeen());
    const auto& name = model_.status().audioInputName;
    // The engine composes the active source ("Gerät: … · Kanal 1"); its words are interface text.
    return {{"active", name.empty() ? QStringLiteral("—") : uiText(name)},
            {"signalWarning", signal.warning},
            {"signalText", inputQ(signal.text)}};
}

QVariantMap InputPageModel::listening() const
{
    const auto r = InputTexts::listening(model_.listen(), model_.lanes(), model_.audioKind(), NumberFormat::ofLocale());
    using M = InputTexts::Listening::Notice;
    // "volume" is the raw number for a control, "percent" the same value as finished text. The
    // notice words are keys like those of the takeover.
    return {{"on", r.onInput},
            {"symbol", inputQ(r.symbol)},
            {"subtitle", inputQ(r.subtitle)},
            {"volume", model_.listen().volume},
            {"percent", inputQ(r.percent)},
            {"notice", r.notice == M::error      ? "fehler"
                       : r.notice == M::feedback ? "rueckkopplung"
                                                 : ""},
            {"noticeText", inputQ(r.noticeText)}};
}

// The time left is worked out at the moment of reading, but QML reads only after
// speechModelChanged, so the text stands still between two statuses.
QVariantMap InputPageModel::speechModel() const
{
    const auto& status = model_.status();
    return modelRowVariant(InputTexts::speechModelRow(status.modelDownload, status.speechModel, speechModelChoice_,
                                                      speechModelRefused_,
                                                      speechModelTempo_.rest(model_.clock().sinceReferenceDate())));
}

// No state is changed here; the row moves to "Fortsetzen" only once a status reports the download
// as cancelled.
void InputPageModel::cancelSpeechModel()
{
    model_.run([](AppEngine& e) { return e.speechModelEngine().cancelSpeechModel(); });
}

// A tag that is not offered does no harm to the row, which then falls back to its next choice. An
// earlier refusal stays visible until the next go is answered.
void InputPageModel::setSpeechModelChoice(const QString& tag)
{
    speechModelChoice_ = tag.toStdString();
    Q_EMIT speechModelChanged();
}

void InputPageModel::fetchSpeechModel()
{
    // The row is worked out by the same rules as in speechModel(), so the model fetched is the one
    // the picker shows, even when the operator picked nothing.
    const auto row = InputTexts::speechModelRow(model_.status().modelDownload, model_.status().speechModel,
                                                speechModelChoice_, speechModelRefused_);
    const std::string name = row.options.at(static_cast<std::size_t>(row.index)).tag;
    // Each go takes a new number and its answer carries it. With go 1 still open when go 2 starts,
    // the answer to 1 finds the counter at 2 and is dropped, so it cannot overwrite the newer
    // result.
    const auto go = ++speechModelGo_;
    // The answer may come after this object is gone; the QPointer is then null, which is why the
    // callback tests it before reading the counter.
    QPointer<InputPageModel> self(this);
    model_.call<std::optional<std::string>>(
        [name](SpeechModelEngine& e) { return e.installSpeechModel(name); },
        [self, go](AppModel&, std::exception_ptr error, std::optional<std::string> refusal) {
            if (!self || go != self->speechModelGo_) return;
            // An exception and a refusal end in the same text; an accepted go gives "" and so
            // clears the previous refusal.
            self->speechModelRefused_ = error ? errorText(error) : refusal.value_or("");
            Q_EMIT self->speechModelChanged();
        });
}

// Repeated calls with the same value end here, so inputMeterShown() hears only real changes and
// its on and off calls stay paired. A first shown(false) also does nothing, as the page starts as
// not shown.
void InputPageModel::shown(bool on)
{
    if (on == shown_) return;
    shown_ = on;
    if (on) {
        model_.refreshAudioDevices();
        if (model_.audibleLanguages().empty()) model_.refreshAudibleLanguages();
    }
    model_.inputMeterShown(on);
}

// The empty tag becomes nullopt, the app model's form for the default input; source() maps it back
// to "".
void InputPageModel::setDevice(const QString& tag)
{
    model_.setAudioDeviceUID(tag.isEmpty() ? std::nullopt : std::optional<std::string>(tag.toStdString()));
}

// The picture depends on the current time, so it is drawn anew at each call and no signal
// announces it: the view has to keep asking while it shows the meter.
QVariantMap InputPageModel::meterPicture()
{
    ++meterPictures_;
    return levelPictureVariant(LevelDisplay::draw(model_.meter().ballistics, model_.clock().sinceReferenceDate()));
}

} // namespace kelvane
