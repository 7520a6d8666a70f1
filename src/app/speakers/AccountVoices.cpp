#include "app/speakers/AccountVoices.hpp"

#include <QVariantMap>

#include "app/base/UiText.hpp"

namespace kelvane {

std::vector<AccountVoicesTile> accountVoicesTiles(const AccountVoicesState& state)
{
    std::vector<AccountVoicesTile> out;
    out.push_back({uiText(QT_TRANSLATE_NOOP("Kelvane", "Automatisch")),
                   uiText(QT_TRANSLATE_NOOP("Kelvane", "Stimme folgt dem Redner")),
                   std::string(PlatformSpeaker::automatic), false});
    if (state.interpreter)
        out.push_back({uiText(QT_TRANSLATE_NOOP("Kelvane", "Automatisch · Dolmetscher")),
                       uiText(QT_TRANSLATE_NOOP("Kelvane", "spricht fortlaufend mit eigener Stimme")),
                       std::string(PlatformSpeaker::interpreter), false});
    for (const auto& speaker : state.speakers) {
        QString subtitle = QString::fromStdString(speaker.voiceText());
        if (speaker.accent == "gb") {
            const QString british = uiText(QT_TRANSLATE_NOOP("Kelvane", "Britisch"));
            subtitle = subtitle.isEmpty() ? british : subtitle + QStringLiteral(" · ") + british;
        }
        out.push_back({QString::fromStdString(speaker.name), subtitle, speaker.id, false});
    }
    for (auto& tile : out) tile.chosen = tile.id == state.activeSpeaker;
    return out;
}

AccountVoices::AccountVoices(AccountVoicesActions actions, QObject* parent)
    : QObject(parent), actions_(std::move(actions))
{
}

void AccountVoices::setState(AccountVoicesState state)
{
    if (state_ == state) return;
    state_ = std::move(state);
    Q_EMIT changed();
}

QVariantList AccountVoices::tiles() const
{
    QVariantList out;
    for (const auto& k : accountVoicesTiles(state_))
        out.push_back(QVariantMap{{"heading", k.heading},
                                  {"subheading", k.subheading},
                                  {"id", QString::fromStdString(k.id)},
                                  {"chosen", k.chosen}});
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

void AccountVoices::reload()
{
    if (state_.token && actions_.reload) actions_.reload(*state_.token);
}

} // namespace kelvane
