#include "app/audio/InputPageModel.hpp"

#include <QPointer>
#include <exception>

#include "app/audio/PegelAnzeige.hpp"
#include "app/shell/UiText.hpp"
#include "app/status/LivePageModel.hpp"
#include "core/util/ErrorText.hpp"
#include "platform/system/SystemChecks.hpp"

namespace kelvane {

namespace {

QString inputQ(const std::string& text) { return QString::fromStdString(text); }

QVariantList inputEntries(const std::vector<InputTexte::Eintrag>& list)
{
    QVariantList out;
    for (const auto& e : list) out << QVariantMap{{"text", inputQ(e.text)}, {"tag", inputQ(e.tag)}};
    return out;
}

int inputIndexOf(const std::vector<InputTexte::Eintrag>& list, const std::string& tag)
{
    for (std::size_t i = 0; i < list.size(); ++i)
        if (list[i].tag == tag) return static_cast<int>(i);
    return -1;
}

} // namespace

QVariantMap pegelBildVariant(const PegelBild& b)
{
    return {{"gruen", b.gruenBis},       {"gelb", b.gelbBis},
            {"rot", b.rotBis},           {"marke", b.markeSichtbar},
            {"markeX", b.markeX},        {"markeFarbton", inputQ(std::string(toString(b.markeFarbton)))},
            {"zahl", inputQ(b.zahl)},    {"zahlFarbton", inputQ(std::string(toString(b.zahlFarbton)))},
            {"zugang", inputQ(b.zugang)}};
}

QVariantMap modellZeileVariant(const InputTexte::ModellZeile& z)
{
    return {{"optionen", inputEntries(z.optionen)},
            {"index", z.index},
            {"laeuft", z.laeuft},
            {"anteil", z.anteil},
            {"balken", z.balken},
            {"text", inputQ(z.text)},
            {"fehler", inputQ(z.fehler)},
            {"knopf", inputQ(z.knopf)}};
}

InputPageModel::InputPageModel(AppModel& m, InputTexte::Sprachname name, QObject* parent)
    : QObject(parent), model_(m), name_(std::move(name))
{
    if (!name_) name_ = [](const std::string& code) { return SystemChecks::languageName(code); };
    for (auto signal : {&AppModel::audioKindChanged, &AppModel::audioDeviceUIDChanged, &AppModel::audioChannelChanged,
                        &AppModel::ndiSourceChanged, &AppModel::replayFileChanged, &AppModel::devicesChanged,
                        &AppModel::ndiSourcesChanged, &AppModel::ndiSearchingChanged, &AppModel::audioSavedChanged,
                        &AppModel::sessionLiveChanged})
        connect(&m, signal, this, &InputPageModel::quelleChanged);
    for (auto signal : {&AppModel::sourceChanged, &AppModel::hoerbareSprachenChanged, &AppModel::statusChanged,
                        &AppModel::changeFailuresChanged})
        connect(&m, signal, this, &InputPageModel::predigtChanged);
    connect(&m, &AppModel::changeFailuresChanged, this, &InputPageModel::quelleChanged);
    for (auto signal : {&AppModel::silentSecondsChanged, &AppModel::statusChanged, &AppModel::lastLoudChanged})
        connect(&m, signal, this, &InputPageModel::pegelChanged);
    for (auto signal : {&AppModel::listenChanged, &AppModel::audioKindChanged, &AppModel::statusChanged})
        connect(&m, signal, this, &InputPageModel::reinhoerenChanged);
    connect(&m, &AppModel::statusChanged, this, [this] {
        sprachmodellTempo_.sehen(model_.status().modelDownload, model_.clock().sinceReferenceDate());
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
    const auto arten = InputTexte::arten();
    const auto geraete = InputTexte::geraete(m.devices());
    const auto kanaele = InputTexte::kanaele(m.inputChannelCount());
    const auto ndi = InputTexte::ndiQuellen(m.ndiSource(), m.ndiSources());
    const auto datei = InputTexte::replayDatei(m.replayFile());
    const auto uebernahme = InputTexte::uebernahme(m.audioSaved(), m.sessionLive(), m.changeFailure("eingang"));
    using Art = InputTexte::Uebernahme::Art;
    const char* uebernahmeArt = uebernahme.art == Art::gespeichert ? "gespeichert"
                                : uebernahme.art == Art::neustart  ? "neustart"
                                : uebernahme.art == Art::fehler    ? "fehler"
                                                                   : "nichts";
    return {{"art", inputQ(InputTexte::artFuerAnsicht(m.audioKind()))},
            {"arten", inputEntries(arten)},
            {"artIndex", std::max(0, inputIndexOf(arten, InputTexte::artFuerAnsicht(m.audioKind())))},
            {"geraete", inputEntries(geraete)},
            {"geraetIndex", inputIndexOf(geraete, m.audioDeviceUID().value_or(""))},
            {"kanaele", inputEntries(kanaele)},
            {"kanalIndex", inputIndexOf(kanaele, std::to_string(m.audioChannel()))},
            {"ndiQuellen", inputEntries(ndi)},
            {"ndiIndex", inputIndexOf(ndi, m.ndiSource())},
            {"ndiSucht", m.ndiSearching()},
            {"ndiHinweis", inputQ(InputTexte::ndiHinweis(m.ndiSearching(), m.ndiSources().empty()))},
            {"datei", inputQ(datei.text)},
            {"dateiGewaehlt", datei.gewaehlt},
            {"dateiPfad", inputQ(m.replayFile())},
            {"uebernahme", uebernahmeArt},
            {"uebernahmeText", inputQ(uebernahme.text)}};
}

QVariantMap InputPageModel::predigt() const
{
    const auto options = InputTexte::predigtsprachen(model_.hoerbareSprachen(), model_.source(), name_);
    return {{"optionen", inputEntries(options)},
            {"index", inputIndexOf(options, InputTexte::predigtWahl(model_.status().sourceAuto, model_.source()))},
            {"hoert", inputQ(InputTexte::hoerbarText(model_.hoerbareSprachen(), name_))},
            {"hinweis", inputQ(InputTexte::predigtHinweis(model_.hoerbareSprachen(), model_.source(), name_))},
            {"fehler", inputQ(model_.changeFailure("predigtsprache"))}};
}

QVariantMap InputPageModel::pegel() const
{
    const auto signal = InputTexte::signal(model_.silentSeconds(), model_.loudSeen());
    const auto& name = model_.status().audioInputName;
    // The engine composes the active source ("Gerät: … · Kanal 1"); its words are interface text.
    return {{"aktiv", name.empty() ? QStringLiteral("—") : uiText(name)},
            {"signalWarnung", signal.warnung},
            {"signalText", inputQ(signal.text)}};
}

QVariantMap InputPageModel::reinhoeren() const
{
    const auto r =
        InputTexte::reinhoeren(model_.listen(), model_.lanes(), model_.audioKind(), LivePageModel::localeFormat());
    using M = InputTexte::Reinhoeren::Meldung;
    return {{"an", r.anEingang},
            {"symbol", inputQ(r.symbol)},
            {"untertitel", inputQ(r.untertitel)},
            {"lautstaerke", model_.listen().volume},
            {"prozent", inputQ(r.prozent)},
            {"meldung", r.meldung == M::fehler          ? "fehler"
                        : r.meldung == M::rueckkopplung ? "rueckkopplung"
                                                        : ""},
            {"meldungText", inputQ(r.meldungText)}};
}

QVariantMap InputPageModel::sprachmodell() const
{
    const auto& status = model_.status();
    return modellZeileVariant(InputTexte::sprachmodell(status.modelDownload, status.speechModel, sprachmodellWahl_,
                                                       sprachmodellAbgelehnt_,
                                                       sprachmodellTempo_.rest(model_.clock().sinceReferenceDate())));
}

void InputPageModel::sprachmodellAbbrechen()
{
    model_.run([](AppEngine& e) { return e.cancelSpeechModel(); });
}

void InputPageModel::setSprachmodellWahl(const QString& tag)
{
    sprachmodellWahl_ = tag.toStdString();
    Q_EMIT sprachmodellChanged();
}

void InputPageModel::sprachmodellLaden()
{
    const auto zeile = InputTexte::sprachmodell(model_.status().modelDownload, model_.status().speechModel,
                                                sprachmodellWahl_, sprachmodellAbgelehnt_);
    const std::string name = zeile.optionen.at(static_cast<std::size_t>(zeile.index)).tag;
    const auto go = ++sprachmodellGo_;
    QPointer<InputPageModel> self(this);
    model_.call<std::optional<std::string>>(
        [name](SpeechModelEngine& e) { return e.installSpeechModel(name); },
        [self, go](AppModel&, std::exception_ptr error, std::optional<std::string> refusal) {
            if (!self || go != self->sprachmodellGo_) return;
            self->sprachmodellAbgelehnt_ = error ? errorText(error) : refusal.value_or("");
            Q_EMIT self->sprachmodellChanged();
        });
}

void InputPageModel::shown(bool on)
{
    if (on == shown_) return;
    shown_ = on;
    if (on) {
        model_.refreshAudioDevices();
        if (model_.hoerbareSprachen().empty()) model_.refreshHoerbareSprachen();
    }
    model_.inputMeterShown(on);
}

void InputPageModel::setGeraet(const QString& tag)
{
    model_.setAudioDeviceUID(tag.isEmpty() ? std::nullopt : std::optional<std::string>(tag.toStdString()));
}

QVariantMap InputPageModel::meterBild()
{
    ++meterBilder_;
    return pegelBildVariant(PegelAnzeige::zeichnen(model_.meter().ballistics, model_.clock().sinceReferenceDate()));
}

} // namespace kelvane
