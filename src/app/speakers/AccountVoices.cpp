#include "app/speakers/AccountVoices.hpp"

#include <QVariantMap>

#include "app/base/UiText.hpp"

namespace kelvane {

std::vector<AccountVoicesTile> accountVoicesTiles(const AccountVoicesState& stand)
{
    std::vector<AccountVoicesTile> out;
    out.push_back({uiText(QT_TRANSLATE_NOOP("Kelvane", "Automatisch")),
                   uiText(QT_TRANSLATE_NOOP("Kelvane", "Stimme folgt dem Redner")),
                   std::string(PlatformSpeaker::automatic), false});
    if (stand.interpreter)
        out.push_back({uiText(QT_TRANSLATE_NOOP("Kelvane", "Automatisch · Dolmetscher")),
                       uiText(QT_TRANSLATE_NOOP("Kelvane", "spricht fortlaufend mit eigener Stimme")),
                       std::string(PlatformSpeaker::interpreter), false});
    for (const auto& sprecher : stand.sprecher) {
        QString untertitel = QString::fromStdString(sprecher.voiceText());
        if (sprecher.accent == "gb") {
            const QString british = uiText(QT_TRANSLATE_NOOP("Kelvane", "Britisch"));
            untertitel = untertitel.isEmpty() ? british : untertitel + QStringLiteral(" · ") + british;
        }
        out.push_back({QString::fromStdString(sprecher.name), untertitel, sprecher.id, false});
    }
    for (auto& kachel : out) kachel.gewaehlt = kachel.id == stand.activeSpeaker;
    return out;
}

AccountVoices::AccountVoices(AccountVoicesActions actions, QObject* parent)
    : QObject(parent), actions_(std::move(actions))
{
}

void AccountVoices::setState(AccountVoicesState stand)
{
    if (state_ == stand) return;
    state_ = std::move(stand);
    Q_EMIT changed();
}

QVariantList AccountVoices::tiles() const
{
    QVariantList out;
    for (const auto& k : accountVoicesTiles(state_))
        out.push_back(QVariantMap{{"titel", k.titel},
                                  {"untertitel", k.untertitel},
                                  {"id", QString::fromStdString(k.id)},
                                  {"gewaehlt", k.gewaehlt}});
    return out;
}

void AccountVoices::choose(const QString& id)
{
    if (actions_.choose) actions_.choose(id.toStdString());
}

void AccountVoices::accountEdit()
{
    if (actions_.open) actions_.open("bereich/stimmen/sprecher");
}

void AccountVoices::voicePerLanguage()
{
    if (actions_.open) actions_.open("bereich/stimmen");
}

void AccountVoices::newLaden()
{
    if (state_.zugang && actions_.laden) actions_.laden(*state_.zugang);
}

} // namespace kelvane
