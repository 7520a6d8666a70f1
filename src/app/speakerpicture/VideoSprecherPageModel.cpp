#include "app/speakerpicture/VideoSprecherPageModel.hpp"

#include <QDateTime>
#include <QLocale>
#include <QPointer>
#include <QtGlobal>
#include <stdexcept>

#include "app/shell/UiText.hpp"

namespace kelvane {

namespace {

std::string seiteUhrzeit(double t)
{
    const QLocale locale;
    QString muster = locale.timeFormat(QLocale::LongFormat);
    // The long style carries the time zone; the row shows the time alone.
    muster.remove('t');
    const QTime zeit = QDateTime::fromMSecsSinceEpoch(static_cast<qint64>(t * 1000)).time();
    return locale.toString(zeit, muster.trimmed()).toStdString();
}

QVariantMap seiteEintrag(const QString& text, const QString& tag) { return {{"text", text}, {"tag", tag}}; }

QString seiteQ(const std::string& text) { return QString::fromStdString(text); }

} // namespace

VideoSprecherPageModel::VideoSprecherPageModel(AppModel& model, QObject* parent,
                                               std::function<std::string(double)> uhrzeit)
    : QObject(parent), model_(model), uhrzeit_(uhrzeit ? std::move(uhrzeit) : seiteUhrzeit)
{
    auto alles = [this] {
        Q_EMIT bildChanged();
        Q_EMIT zustandChanged();
        Q_EMIT ausschnittChanged();
        Q_EMIT markenChanged();
        Q_EMIT editorChanged();
        folgeQuelle();
    };
    connect(&model_, &AppModel::videoSprecherChanged, this, alles);
    connect(&model_, &AppModel::ndiSourcesChanged, this, &VideoSprecherPageModel::bildChanged);
    connect(&model_, &AppModel::changeFailuresChanged, this, &VideoSprecherPageModel::bildChanged);
    connect(&model_, &AppModel::ndiSearchingChanged, this, &VideoSprecherPageModel::bildChanged);
    connect(&model_, &AppModel::serverRunningChanged, this, &VideoSprecherPageModel::zustandChanged);
    for (auto signal : {&AppModel::videoVorschauChanged, &AppModel::videoVorschauQuelleChanged,
                        &AppModel::videoGesichterChanged, &AppModel::videoVorschauFehltChanged}) {
        connect(&model_, signal, this, &VideoSprecherPageModel::ausschnittChanged);
        connect(&model_, signal, this, &VideoSprecherPageModel::editorChanged);
    }
}

VideoSprecherPageModel* VideoSprecherPageModel::create(QQmlEngine* engine, QJSEngine*)
{
    AppModel* app = AppModel::create(engine, nullptr);
    return app ? new VideoSprecherPageModel(*app) : nullptr;
}

VideoSprecherPageModel::~VideoSprecherPageModel()
{
    for (auto* timer : {&statusTimer_, &vorschauTimer_, &markenTimer_})
        if (*timer) (*timer)->cancel();
}

VideoSprecherSettings VideoSprecherPageModel::settings() const
{
    return model_.videoSprecher() ? model_.videoSprecher()->settings : VideoSprecherSettings{};
}

VideoSprecherStatus VideoSprecherPageModel::status() const
{
    return model_.videoSprecher() ? model_.videoSprecher()->status : VideoSprecherStatus{};
}

AusschnittTexte::QuellGroesse VideoSprecherPageModel::quelle() const
{
    const QSizeF vorschau = model_.videoVorschauQuelle();
    if (vorschau.width() > 0) return {vorschau.width(), vorschau.height()};
    const auto s = status();
    return {static_cast<double>(s.bildBreite), static_cast<double>(s.bildHoehe)};
}

VideoRaster VideoSprecherPageModel::raster() const { return AusschnittTexte::raster(settings()); }

VideoAusschnitt VideoSprecherPageModel::gespeichert() const { return settings().ausschnitt; }

VideoAusschnitt VideoSprecherPageModel::angezeigt() const { return entwurf_.value_or(gespeichert()); }

std::optional<ErkennungAnzeige> VideoSprecherPageModel::erkennung() const
{
    if (!settings().enabled) return std::nullopt;
    return ErkennungAnzeige{status(), model_.videoGesichter()};
}

double VideoSprecherPageModel::seitenverhaeltnis() const
{
    const auto q = quelle();
    return q.breite > 0 && q.hoehe > 0 ? q.breite / q.hoehe : 16.0 / 9.0;
}

QString VideoSprecherPageModel::platzhalter() const
{
    const auto& video = model_.videoSprecher();
    return seiteQ(AusschnittTexte::platzhalter(settings(), video.has_value(), video && video->ndiAvailable));
}

QVariantMap VideoSprecherPageModel::bild() const
{
    const auto s = settings();
    QVariantList quellen;
    const auto& gefunden = model_.ndiSources();
    bool imNetz = false;
    for (const auto& source : gefunden) imNetz = imNetz || source.name == s.ndiSource;
    if (s.ndiSource.empty())
        quellen << seiteEintrag(uiText(QT_TRANSLATE_NOOP("Kelvane", "Bitte wählen")), "");
    else if (!imNetz && !gefunden.empty())
        quellen << seiteEintrag(uiText(QT_TRANSLATE_NOOP("Kelvane", "%1 (nicht im Netz)")).arg(seiteQ(s.ndiSource)),
                                seiteQ(s.ndiSource));
    else if (!imNetz)
        quellen << seiteEintrag(seiteQ(s.ndiSource), seiteQ(s.ndiSource));
    for (const auto& source : gefunden) quellen << seiteEintrag(seiteQ(source.name), seiteQ(source.name));
    int index = -1;
    for (int i = 0; i < quellen.size(); ++i)
        if (quellen[i].toMap().value("tag").toString() == seiteQ(s.ndiSource)) {
            index = i;
            break;
        }
    return {{"engineDa", model_.videoSprecher().has_value()},
            {"enabled", s.enabled},
            {"quellen", quellen},
            {"quelleIndex", index},
            {"ndiSucht", model_.ndiSearching()},
            {"fehler", seiteQ(model_.changeFailure("video"))}};
}

QVariantMap VideoSprecherPageModel::zustand() const
{
    const auto s = settings();
    const auto st = status();
    const bool ndi = model_.videoSprecher() && model_.videoSprecher()->ndiAvailable;
    const auto zeile = ErkennungTexte::zustandText(s, st, ndi);
    const QLocale locale;
    const QString kosten =
        locale.toCurrencyString(st.usd, "$", 2) + uiText(QT_TRANSLATE_NOOP("Kelvane", " · %1 Bilder diese Sitzung"))
                                                      .arg(QString::number(static_cast<qlonglong>(st.anfragen)));
    NumberFormat format{locale.decimalPoint().toStdString(), locale.groupSeparator().toStdString()};
    return {{"text", seiteQ(zeile.text)},
            {"farbton", seiteQ(std::string(toString(zeile.farbton)))},
            {"enabled", s.enabled},
            {"sprecher", seiteQ(ErkennungTexte::sprecherText(st))},
            {"wechsel", seiteQ(ErkennungTexte::wechselText(st, uhrzeit_, format))},
            {"kosten", kosten},
            {"grenze", st.kostenGrenzeErreicht},
            {"keinSchluessel", !st.verfuegbar},
            {"adminAktiv", model_.serverRunning()}};
}

QVariantMap VideoSprecherPageModel::ausschnitt() const
{
    const auto s = settings();
    const VideoRaster r = raster();
    const VideoAusschnitt a = angezeigt();
    const auto q = quelle();
    QVariantList vorlagen;
    int rasterIndex = 0;
    const auto eintraege = AusschnittTexte::rasterVorlagen();
    for (std::size_t i = 0; i < eintraege.size(); ++i) {
        vorlagen << seiteEintrag(seiteQ(eintraege[i].titel), seiteQ(eintraege[i].key));
        if (eintraege[i].key == r.name()) rasterIndex = static_cast<int>(i);
    }
    const std::string dezimal = QLocale().decimalPoint().toStdString();
    return {{"editorAktiv", editorAktiv()},
            {"platzhalter", platzhalter()},
            {"hatBild", !model_.videoVorschau().isNull()},
            {"seitenverhaeltnis", seitenverhaeltnis()},
            {"vorlagen", vorlagen},
            {"rasterIndex", rasterIndex},
            {"x", seiteQ(AusschnittTexte::prozentText(a.x, dezimal))},
            {"y", seiteQ(AusschnittTexte::prozentText(a.y, dezimal))},
            {"b", seiteQ(AusschnittTexte::prozentText(a.b, dezimal))},
            {"h", seiteQ(AusschnittTexte::prozentText(a.h, dezimal))},
            {"titel", seiteQ(AusschnittTexte::auswahlTitel(r, a, q))},
            {"zuruecksetzen", AusschnittTexte::zuruecksetzenMoeglich(s)},
            {"zuSchmal", seiteQ(AusschnittTexte::zuSchmal(a, q).value_or(""))},
            {"erkennungAn", s.enabled}};
}

QVariantList VideoSprecherPageModel::markenListe() const
{
    QVariantList out;
    for (const auto& marke : ErkennungTexte::marken(status(), jetzt()))
        out << QVariantMap{{"text", seiteQ(marke.text)}, {"farbton", seiteQ(std::string(toString(marke.farbton)))}};
    return out;
}

QString VideoSprecherPageModel::editorWert() const
{
    const VideoAusschnitt a = angezeigt();
    return uiText(QT_TRANSLATE_NOOP("Kelvane", "x %1, y %2, Breite %3, Höhe %4 Prozent"))
        .arg(QString::number(a.x, 'f', 0), QString::number(a.y, 'f', 0), QString::number(a.b, 'f', 0),
             QString::number(a.h, 'f', 0));
}

void VideoSprecherPageModel::shown(bool on)
{
    if (on == shown_) return;
    if (!on) {
        stoppen();
        return;
    }
    shown_ = true;
    ++sichtbarkeit_;
    if (model_.ndiSources().empty()) model_.searchNDISources();
    statusSchritt();
    vorschauStarten();
    markenTimer_ = model_.clock().after(markenTakt, [this] { markenSchritt(); });
}

void VideoSprecherPageModel::stoppen()
{
    shown_ = false;
    ++sichtbarkeit_;
    ++vorschauLauf_;
    for (auto* timer : {&statusTimer_, &vorschauTimer_, &markenTimer_})
        if (*timer) {
            (*timer)->cancel();
            timer->reset();
        }
    vorschauQuelle_.reset();
    editor_.abbrechen();
    gedrueckt_ = false;
    setEntwurf(std::nullopt);
    model_.videoVorschauLeeren();
}

void VideoSprecherPageModel::statusSchritt()
{
    const auto token = sichtbarkeit_;
    QPointer<VideoSprecherPageModel> self(this);
    model_.videoSprecherLaden([self, token] {
        if (!self || !self->shown_ || token != self->sichtbarkeit_) return;
        self->statusTimer_ = self->model_.clock().after(statusTakt, [self] {
            if (self) self->statusSchritt();
        });
    });
}

void VideoSprecherPageModel::vorschauStarten()
{
    const auto lauf = ++vorschauLauf_;
    vorschauQuelle_ = settings().ndiSource;
    if (vorschauTimer_) vorschauTimer_->cancel();
    model_.videoVorschauLeeren();
    vorschauSchritt(lauf);
}

void VideoSprecherPageModel::vorschauSchritt(std::uint64_t lauf)
{
    QPointer<VideoSprecherPageModel> self(this);
    model_.videoVorschauLaden([self, lauf] {
        if (!self || !self->shown_ || lauf != self->vorschauLauf_) return;
        self->vorschauTimer_ = self->model_.clock().after(vorschauTakt, [self, lauf] {
            if (self) self->vorschauSchritt(lauf);
        });
    });
}

void VideoSprecherPageModel::markenSchritt()
{
    if (!shown_) return;
    Q_EMIT markenChanged();
    // The verdict's label over the face goes with the same clock.
    if (settings().enabled) Q_EMIT editorChanged();
    markenTimer_ = model_.clock().after(markenTakt, [this] { markenSchritt(); });
}

void VideoSprecherPageModel::folgeQuelle()
{
    if (shown_ && vorschauQuelle_ != settings().ndiSource) vorschauStarten();
}

void VideoSprecherPageModel::setEnabled(bool on)
{
    if (!model_.videoSprecher()) return;
    model_.videoSprecherAendern(on, std::nullopt);
}

void VideoSprecherPageModel::setQuelle(const QString& name)
{
    if (!model_.videoSprecher()) return;
    model_.videoSprecherAendern(std::nullopt, name.toStdString());
}

namespace {

void seiteAusschnittSenden(AppModel& model, std::optional<VideoAusschnitt> ausschnitt,
                           std::optional<std::string> raster)
{
    try {
        model.videoAusschnittAendern(std::move(ausschnitt), std::move(raster));
    } catch (const std::runtime_error& e) {
        // Nothing was sent; the fields show the stored values again.
        qWarning("Ausschnitt nicht gesendet: %s", e.what());
    }
}

} // namespace

void VideoSprecherPageModel::setRaster(const QString& key)
{
    const std::string k = key.toStdString();
    if (k == "1x1")
        seiteAusschnittSenden(model_, VideoAusschnitt::voll, k);
    else
        seiteAusschnittSenden(model_, std::nullopt, k);
}

void VideoSprecherPageModel::setProzent(const QString& feld, const QString& text)
{
    const auto wert = AusschnittTexte::prozentLesen(text.toStdString(), QLocale().decimalPoint().toStdString());
    if (wert) {
        const VideoAusschnitt basis = model_.videoSprecher() ? gespeichert() : angezeigt();
        seiteAusschnittSenden(model_, AusschnittTexte::mitWert(basis, feld.toStdString(), *wert), std::nullopt);
    }
    // The field shows the clamped value, also when the stored crop did not change.
    Q_EMIT ausschnittChanged();
}

void VideoSprecherPageModel::zuruecksetzen()
{
    seiteAusschnittSenden(model_, VideoAusschnitt::voll, std::string("1x1"));
}

void VideoSprecherPageModel::setEntwurf(std::optional<VideoAusschnitt> entwurf)
{
    if (entwurf == entwurf_) return;
    entwurf_ = std::move(entwurf);
    Q_EMIT ausschnittChanged();
    Q_EMIT editorChanged();
}

void VideoSprecherPageModel::editorDruck(AusschnittPunkt punkt, double w, double h)
{
    if (!editorAktiv()) return;
    gedrueckt_ = true;
    druck_ = punkt;
    druckW_ = w;
    druckH_ = h;
}

void VideoSprecherPageModel::editorZug(AusschnittPunkt punkt)
{
    if (!gedrueckt_) return;
    if (auto neu = editor_.ziehen(gespeichert(), druck_, punkt, druckW_, druckH_)) setEntwurf(*neu);
}

void VideoSprecherPageModel::editorAbbrechen()
{
    if (!gedrueckt_) return;
    gedrueckt_ = false;
    editor_.abbrechen();
    setEntwurf(std::nullopt);
}

void VideoSprecherPageModel::editorLos(AusschnittPunkt punkt)
{
    if (!gedrueckt_) return;
    gedrueckt_ = false;
    const auto ende = editor_.loslassen(raster(), entwurf_, druck_, punkt, druckW_, druckH_);
    if (ende.fertig) seiteAusschnittSenden(model_, *ende.fertig, std::nullopt);
    if (ende.kachel)
        if (auto kachel = VideoAusschnitt::kachel(raster(), *ende.kachel))
            seiteAusschnittSenden(model_, *kachel, std::nullopt);
    setEntwurf(std::nullopt);
}

} // namespace kelvane
