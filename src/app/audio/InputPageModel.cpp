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

QVariantList inputEntries(const std::vector<InputTexts::Entry>& list)
{
    QVariantList out;
    for (const auto& e : list) out << QVariantMap{{"text", inputQ(e.text)}, {"tag", inputQ(e.tag)}};
    return out;
}

int inputIndexOf(const std::vector<InputTexts::Entry>& list, const std::string& tag)
{
    for (std::size_t i = 0; i < list.size(); ++i)
        if (list[i].tag == tag) return static_cast<int>(i);
    return -1;
}

} // namespace

QVariantMap levelPictureVariant(const LevelPicture& b)
{
    return {{"gruen", b.greenUntil},     {"gelb", b.yellowUntil},
            {"rot", b.rotUntil},         {"marke", b.brandVisible},
            {"markeX", b.markX},         {"markeTone", inputQ(std::string(toString(b.markTone)))},
            {"zahl", inputQ(b.number)},  {"zahlTone", inputQ(std::string(toString(b.numberTone)))},
            {"zugang", inputQ(b.access)}};
}

QVariantMap modelRowVariant(const InputTexts::ModelRow& z)
{
    return {{"optionen", inputEntries(z.options)},
            {"index", z.index},
            {"laeuft", z.running},
            {"anteil", z.fraction},
            {"balken", z.bar},
            {"text", inputQ(z.text)},
            {"fehler", inputQ(z.error)},
            {"knopf", inputQ(z.button)}};
}

InputPageModel::InputPageModel(AppModel& m, InputTexts::Sprachname name, QObject* parent)
    : QObject(parent), model_(m), name_(std::move(name))
{
    if (!name_) name_ = [](const std::string& code) { return SystemChecks::languageName(code); };
    for (auto signal : {&AppModel::audioKindChanged, &AppModel::audioDeviceUIDChanged, &AppModel::audioChannelChanged,
                        &AppModel::ndiSourceChanged, &AppModel::replayFileChanged, &AppModel::devicesChanged,
                        &AppModel::ndiSourcesChanged, &AppModel::ndiSearchingChanged, &AppModel::audioSavedChanged,
                        &AppModel::sessionLiveChanged})
        connect(&m, signal, this, &InputPageModel::quelleChanged);
    for (auto signal : {&AppModel::sourceChanged, &AppModel::audibleLanguagesChanged, &AppModel::statusChanged,
                        &AppModel::changeFailuresChanged})
        connect(&m, signal, this, &InputPageModel::predigtChanged);
    connect(&m, &AppModel::changeFailuresChanged, this, &InputPageModel::quelleChanged);
    for (auto signal : {&AppModel::silentSecondsChanged, &AppModel::statusChanged, &AppModel::lastLoudChanged})
        connect(&m, signal, this, &InputPageModel::pegelChanged);
    for (auto signal : {&AppModel::listenChanged, &AppModel::audioKindChanged, &AppModel::statusChanged})
        connect(&m, signal, this, &InputPageModel::reinhoerenChanged);
    connect(&m, &AppModel::statusChanged, this, [this] {
        sprachmodellTempo_.see(model_.status().modelDownload, model_.clock().sinceReferenceDate());
        Q_EMIT sprachmodellChanged();
    });
}

InputPageModel* InputPageModel::create(QQmlEngine* engine, QJSEngine*)
{
    AppModel* app = AppModel::create(engine, nullptr);
    return app ? new InputPageModel(*app) : nullptr;
}

QVariantMap InputPageModel::quelle() const
{
    const auto& m = model_;
    const auto arten = InputTexts::arten();
    const auto geraete = InputTexts::geraete(m.devices());
    const auto channels = InputTexts::channels(m.inputChannelCount());
    const auto ndi = InputTexts::ndiSources(m.ndiSource(), m.ndiSources());
    const auto file = InputTexts::replayFileEntry(m.replayFile());
    const auto takeover = InputTexts::takeover(m.audioSaved(), m.sessionLive(), m.changeFailure("eingang"));
    using Kind = InputTexts::Takeover::Kind;
    const char* takeoverKind = takeover.art == Kind::saved     ? "gespeichert"
                               : takeover.art == Kind::restart ? "neustart"
                               : takeover.art == Kind::error   ? "fehler"
                                                               : "nichts";
    return {{"art", inputQ(InputTexts::kindForView(m.audioKind()))},
            {"arten", inputEntries(arten)},
            {"artIndex", std::max(0, inputIndexOf(arten, InputTexts::kindForView(m.audioKind())))},
            {"geraete", inputEntries(geraete)},
            {"geraetIndex", inputIndexOf(geraete, m.audioDeviceUID().value_or(""))},
            {"kanaele", inputEntries(channels)},
            {"kanalIndex", inputIndexOf(channels, std::to_string(m.audioChannel()))},
            {"ndiQuellen", inputEntries(ndi)},
            {"ndiIndex", inputIndexOf(ndi, m.ndiSource())},
            {"ndiSucht", m.ndiSearching()},
            {"ndiHinweis", inputQ(InputTexts::ndiHint(m.ndiSearching(), m.ndiSources().empty()))},
            {"datei", inputQ(file.text)},
            {"dateiGewaehlt", file.selected},
            {"dateiPfad", inputQ(m.replayFile())},
            {"uebernahme", takeoverKind},
            {"uebernahmeText", inputQ(takeover.text)}};
}

QVariantMap InputPageModel::predigt() const
{
    const auto options = InputTexts::sourceLanguages(model_.audibleLanguages(), model_.source(), name_);
    return {{"optionen", inputEntries(options)},
            {"index", inputIndexOf(options, InputTexts::sermonChoice(model_.status().sourceAuto, model_.source()))},
            {"hoert", inputQ(InputTexts::audibleText(model_.audibleLanguages(), name_))},
            {"hinweis", inputQ(InputTexts::sermonHint(model_.audibleLanguages(), model_.source(), name_))},
            {"fehler", inputQ(model_.changeFailure("predigtsprache"))}};
}

QVariantMap InputPageModel::pegel() const
{
    const auto signal = InputTexts::signal(model_.silentSeconds(), model_.loudSeen());
    const auto& name = model_.status().audioInputName;
    // The engine composes the active source ("Gerät: … · Kanal 1"); its words are interface text.
    return {{"aktiv", name.empty() ? QStringLiteral("—") : uiText(name)},
            {"signalWarnung", signal.warning},
            {"signalText", inputQ(signal.text)}};
}

QVariantMap InputPageModel::reinhoeren() const
{
    const auto r =
        InputTexts::reinhoeren(model_.listen(), model_.lanes(), model_.audioKind(), NumberFormat::ofLocale());
    using M = InputTexts::Reinhoeren::Notice;
    return {{"an", r.anInput},
            {"symbol", inputQ(r.symbol)},
            {"untertitel", inputQ(r.subtitle)},
            {"lautstaerke", model_.listen().volume},
            {"prozent", inputQ(r.percent)},
            {"meldung", r.notice == M::error      ? "fehler"
                        : r.notice == M::feedback ? "rueckkopplung"
                                                  : ""},
            {"meldungText", inputQ(r.noticeText)}};
}

QVariantMap InputPageModel::sprachmodell() const
{
    const auto& status = model_.status();
    return modelRowVariant(InputTexts::sprachmodell(status.modelDownload, status.speechModel, sprachmodellChoice_,
                                                    sprachmodellRefused_,
                                                    sprachmodellTempo_.rest(model_.clock().sinceReferenceDate())));
}

void InputPageModel::sprachmodellCancel()
{
    model_.run([](AppEngine& e) { return e.speechModelEngine().cancelSpeechModel(); });
}

void InputPageModel::setSprachmodellChoice(const QString& tag)
{
    sprachmodellChoice_ = tag.toStdString();
    Q_EMIT sprachmodellChanged();
}

void InputPageModel::sprachmodellLaden()
{
    const auto row = InputTexts::sprachmodell(model_.status().modelDownload, model_.status().speechModel,
                                              sprachmodellChoice_, sprachmodellRefused_);
    const std::string name = row.options.at(static_cast<std::size_t>(row.index)).tag;
    const auto go = ++sprachmodellGo_;
    QPointer<InputPageModel> self(this);
    model_.call<std::optional<std::string>>(
        [name](SpeechModelEngine& e) { return e.installSpeechModel(name); },
        [self, go](AppModel&, std::exception_ptr error, std::optional<std::string> refusal) {
            if (!self || go != self->sprachmodellGo_) return;
            self->sprachmodellRefused_ = error ? errorText(error) : refusal.value_or("");
            Q_EMIT self->sprachmodellChanged();
        });
}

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

void InputPageModel::setDevice(const QString& tag)
{
    model_.setAudioDeviceUID(tag.isEmpty() ? std::nullopt : std::optional<std::string>(tag.toStdString()));
}

QVariantMap InputPageModel::meterPicture()
{
    ++meterPictures_;
    return levelPictureVariant(LevelDisplay::draw(model_.meter().ballistics, model_.clock().sinceReferenceDate()));
}

} // namespace kelvane
