#pragma once

// The account voices section of the cards page: while the service goes out online, the
// account's platform decides who speaks, and the operator picks the broadcast's active speaker
// here, opens the account's voice pages and reloads its speakers. The section keeps nothing of
// its own: the online-sending state comes in through setStand, and every action goes out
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

#include "core/platform_client/PlattformSprecher.hpp"

namespace kelvane {

// What the section reads of the online-sending model.
struct KontoStimmenStand {
    bool online = false;
    bool dolmetscher = false;
    std::vector<PlattformSprecher> sprecher;
    std::string aktiverSprecher{PlattformSprecher::automatisch};
    // The signed-in account's token; none without an account.
    std::optional<std::string> zugang;

    bool operator==(const KontoStimmenStand&) const = default;
};

struct KontoStimmenKachel {
    QString titel;
    QString untertitel;
    std::string id;
    bool gewaehlt = false;

    bool operator==(const KontoStimmenKachel&) const = default;
};

// "Automatisch", the interpreter when offered, then the account's speakers in their order.
std::vector<KontoStimmenKachel> kontoStimmenKacheln(const KontoStimmenStand& stand);

struct KontoStimmenAktionen {
    std::function<void(const std::string& id)> waehlen;
    std::function<void(const std::string& zugang)> laden;
    // A path below the account's web site ("bereich/stimmen").
    std::function<void(const std::string& pfad)> oeffnen;
};

class KontoStimmen : public QObject {
    Q_OBJECT
    QML_ELEMENT
    QML_UNCREATABLE("kommt von SprecherkartenPageModel.konto")
    Q_PROPERTY(bool online READ online NOTIFY changed)
    Q_PROPERTY(QVariantList kacheln READ kacheln NOTIFY changed)

public:
    explicit KontoStimmen(KontoStimmenAktionen aktionen, QObject* parent = nullptr);

    const KontoStimmenStand& stand() const { return stand_; }
    void setStand(KontoStimmenStand stand);
    bool online() const { return stand_.online; }
    QVariantList kacheln() const;

    Q_INVOKABLE void waehlen(const QString& id);
    Q_INVOKABLE void kontoBearbeiten();
    Q_INVOKABLE void stimmeJeSprache();
    // Without a signed-in account nothing happens.
    Q_INVOKABLE void neuLaden();

Q_SIGNALS:
    void changed();

private:
    KontoStimmenAktionen aktionen_;
    KontoStimmenStand stand_;
};

} // namespace kelvane
