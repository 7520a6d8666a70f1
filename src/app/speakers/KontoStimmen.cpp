/*
 * Builds the tile list of the account's voices for QML and passes the operator's actions to the
 * owner's closures. State enters only through setStand(), whose changed() makes QML read kacheln()
 * again, and that list is built anew from stand_ on each read.
 */
#include "app/speakers/KontoStimmen.hpp"

#include <QVariantMap>

#include "app/shell/UiText.hpp"

namespace kelvane {

std::vector<KontoStimmenKachel> kontoStimmenKacheln(const KontoStimmenStand& stand)
{
    std::vector<KontoStimmenKachel> out;
    // This tile does not depend on the state, so the list is never empty.
    out.push_back({uiText(QT_TRANSLATE_NOOP("Kelvane", "Automatisch")),
                   uiText(QT_TRANSLATE_NOOP("Kelvane", "Stimme folgt dem Redner")),
                   std::string(PlattformSprecher::automatisch), false});
    if (stand.dolmetscher)
        out.push_back({uiText(QT_TRANSLATE_NOOP("Kelvane", "Automatisch · Dolmetscher")),
                       uiText(QT_TRANSLATE_NOOP("Kelvane", "spricht fortlaufend mit eigener Stimme")),
                       std::string(PlattformSprecher::dolmetscher), false});
    for (const auto& sprecher : stand.sprecher) {
        QString untertitel = QString::fromStdString(sprecher.stimmeText());
        // With the accent "gb", a voice text "Anna" becomes "Anna · Britisch"; an empty one
        // becomes "Britisch" without the separator.
        if (sprecher.akzent == "gb") {
            const QString britisch = uiText(QT_TRANSLATE_NOOP("Kelvane", "Britisch"));
            untertitel = untertitel.isEmpty() ? britisch : untertitel + QStringLiteral(" · ") + britisch;
        }
        out.push_back({QString::fromStdString(sprecher.name), untertitel, sprecher.id, false});
    }
    // Marking comes last so that the fixed tiles are compared too. An active id that matches no
    // tile leaves none marked.
    for (auto& kachel : out) kachel.gewaehlt = kachel.id == stand.aktiverSprecher;
    return out;
}

KontoStimmen::KontoStimmen(KontoStimmenAktionen aktionen, QObject* parent)
    : QObject(parent), aktionen_(std::move(aktionen))
{
}

void KontoStimmen::setStand(KontoStimmenStand stand)
{
    // An equal state emits nothing, so QML does not rebuild its tiles.
    if (stand_ == stand) return;
    stand_ = std::move(stand);
    Q_EMIT changed();
}

QVariantList KontoStimmen::kacheln() const
{
    QVariantList out;
    for (const auto& k : kontoStimmenKacheln(stand_))
        out.push_back(QVariantMap{{"titel", k.titel},
                                  {"untertitel", k.untertitel},
                                  {"id", QString::fromStdString(k.id)},
                                  {"gewaehlt", k.gewaehlt}});
    return out;
}

void KontoStimmen::waehlen(const QString& id)
{
    // stand_ is left alone: the mark moves only when the owner hands in a new state.
    if (aktionen_.waehlen) aktionen_.waehlen(id.toStdString());
}

void KontoStimmen::kontoBearbeiten()
{
    if (aktionen_.oeffnen) aktionen_.oeffnen("bereich/stimmen/sprecher");
}

void KontoStimmen::stimmeJeSprache()
{
    if (aktionen_.oeffnen) aktionen_.oeffnen("bereich/stimmen");
}

void KontoStimmen::neuLaden()
{
    if (stand_.zugang && aktionen_.laden) aktionen_.laden(*stand_.zugang);
}

} // namespace kelvane
