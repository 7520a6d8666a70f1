#pragma once

// The account voices section of the cards page: while the service goes out online, the
// account's platform decides who speaks, and the operator picks the broadcast's active speaker
// here, opens the account's voice pages and reloads its speakers. The section keeps nothing of
// its own: the online-sending state comes in through setState, and every action goes out
// through the closures the owner hands in.
//
// Thread safety: a QObject of the GUI thread.

#include <QObject>
#include <QString>
#include <QVariantList>
#include <functional>
#include <optional>
#include <string>
#include <vector>

#include <QtQml/qqmlregistration.h>

#include "core/platform_client/PlatformSpeaker.hpp"

namespace kelvane {

// What the section reads of the online-sending model.
struct AccountVoicesState {
    bool online = false;
    bool interpreter = false;
    std::vector<PlatformSpeaker> speakers;
    std::string activeSpeaker{PlatformSpeaker::automatic};
    // The signed-in account's token; none without an account.
    std::optional<std::string> token;

    bool operator==(const AccountVoicesState&) const = default;
};

struct AccountVoicesTile {
    QString heading;
    QString subheading;
    std::string id;
    bool chosen = false;

    bool operator==(const AccountVoicesTile&) const = default;
};

// "Automatisch", the interpreter when offered, then the account's speakers in their order.
std::vector<AccountVoicesTile> accountVoicesTiles(const AccountVoicesState& state);

struct AccountVoicesActions {
    std::function<void(const std::string& id)> choose;
    std::function<void(const std::string& token)> reload;
    // A path below the account's web site ("bereich/stimmen").
    std::function<void(const std::string& path)> open;
};

class AccountVoices : public QObject {
    Q_OBJECT
    QML_ELEMENT
    QML_UNCREATABLE("kommt von SpeakerCardsPageModel.accountVoices")
    Q_PROPERTY(bool online READ online NOTIFY changed)
    Q_PROPERTY(QVariantList tiles READ tiles NOTIFY changed)

public:
    explicit AccountVoices(AccountVoicesActions actions, QObject* parent = nullptr);

    const AccountVoicesState& state() const { return state_; }
    void setState(AccountVoicesState state);
    bool online() const { return state_.online; }
    QVariantList tiles() const;

    Q_INVOKABLE void choose(const QString& id);
    Q_INVOKABLE void accountEdit();
    Q_INVOKABLE void voicePerLanguage();
    // Without a signed-in account nothing happens.
    Q_INVOKABLE void reload();

Q_SIGNALS:
    void changed();

private:
    AccountVoicesActions actions_;
    AccountVoicesState state_;
};

} // namespace kelvane
