#pragma once

// What the output page's section "Ausgang für Übersetzeranlagen" binds to: the switch, the
// device picker with the missing device, the lines with their pickers, volumes, meters and
// warnings, the two menus, the status line with the delay, and the one confirmation that may
// be open. Every change goes through commit(): one change of the app model's settings, then a
// save that the app model hands to the engine (a slider's after 0.15 s of rest).
//
// Thread safety: a QObject of the GUI thread, like the app model it reads.

#include <QObject>
#include <QVariantList>
#include <QVariantMap>
#include <functional>
#include <optional>

#include <QtQml/qqmlregistration.h>

#include "app/audio/InterfaceRouting.hpp"
#include "app/model/AppModel.hpp"

namespace kelvane {

class InterfaceOutputModel : public QObject {
    Q_OBJECT
    QML_ELEMENT
    QML_SINGLETON
    Q_PROPERTY(QVariantMap output READ output NOTIFY outputChanged)
    Q_PROPERTY(QVariantList lines READ lines NOTIFY outputChanged)
    Q_PROPERTY(QVariantMap status READ status NOTIFY statusChanged)
    Q_PROPERTY(QVariantMap levels READ levels NOTIFY levelsChanged)
    Q_PROPERTY(QVariantMap question READ question NOTIFY questionChanged)

public:
    explicit InterfaceOutputModel(AppModel& model, QObject* parent = nullptr);
    // The page's model in `engine`, made when a page first asks: for the engine's AppModel;
    // the engine owns it.
    static InterfaceOutputModel* create(QQmlEngine* engine, QJSEngine*);

    QVariantMap output() const;
    QVariantList lines() const;
    QVariantMap status() const;
    // Line language → {fill, red, access}.
    QVariantMap levels() const;
    // The open confirmation: {open, id, title, text, button}.
    QVariantMap question() const;
    const std::optional<InterfaceRouting::Pending>& pending() const { return pending_; }

    // The section came on screen (devices read afresh, metering on) or left it.
    Q_INVOKABLE void shown(bool on);
    Q_INVOKABLE void reloadDevices() { model_.refreshOutputDevices(); }
    Q_INVOKABLE void setEnabled(bool on);
    Q_INVOKABLE void chooseDevice(const QString& uid);
    Q_INVOKABLE void requestLanguage(const QString& code, int row, bool adding);
    Q_INVOKABLE void setLineChannels(int row, const QString& code);
    Q_INVOKABLE void setLineGain(int row, double value);
    Q_INVOKABLE void removeLine(int row);
    Q_INVOKABLE void layoutStereo();
    Q_INVOKABLE void layoutOwnChannels();
    Q_INVOKABLE void layoutAllChannels();
    // "Auf Standardausgabe umstellen …".
    Q_INVOKABLE void askFallback();
    Q_INVOKABLE void confirm();
    Q_INVOKABLE void cancel();

Q_SIGNALS:
    void outputChanged();
    void statusChanged();
    void levelsChanged();
    void questionChanged();

private:
    // One change of the settings, then its save.
    void commit(const std::function<void(InterfaceOutputSettings&)>& change, bool debounce);
    void setPending(std::optional<InterfaceRouting::Pending> p);
    std::int64_t channels() const;

    AppModel& model_;
    std::optional<InterfaceRouting::Pending> pending_;
    bool shown_ = false;
};

} // namespace kelvane
