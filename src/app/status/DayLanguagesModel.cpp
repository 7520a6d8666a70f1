#include "app/status/DayLanguagesModel.hpp"

#include <QPointer>
#include <QQmlEngine>
#include <QVariantMap>
#include <algorithm>

#include "app/base/UiText.hpp"

namespace kelvane {

DayLanguagesModel::DayLanguagesModel(AppModel& model, QObject* parent) : QObject(parent), model_(model)
{
    connect(&model_, &AppModel::statusChanged, this, &DayLanguagesModel::compareWithStatus);
    connect(&model_, &AppModel::sourceChanged, this, &DayLanguagesModel::rowsChanged);
    connect(&model_, &AppModel::changeFailuresChanged, this, &DayLanguagesModel::failureChanged);
    reload();
}

DayLanguagesModel* DayLanguagesModel::create(QQmlEngine* engine, QJSEngine*)
{
    AppModel* app = AppModel::create(engine, nullptr);
    return app ? new DayLanguagesModel(*app) : nullptr;
}

std::vector<std::string> DayLanguagesModel::offeredCodes() const
{
    std::vector<std::string> codes;
    for (const auto& l : languages_)
        if (l.offered) codes.push_back(l.code);
    return codes;
}

QVariantList DayLanguagesModel::rows() const
{
    QVariantList out;
    for (const auto& l : languages_) {
        QVariantMap row;
        row["code"] = QString::fromStdString(l.code);
        row["name"] = QString::fromStdString(l.nativeName);
        row["englishName"] = QString::fromStdString(l.englishName);
        row["offered"] = l.offered;
        row["source"] = l.code == model_.source().rawValue;
        out.push_back(row);
    }
    return out;
}

QString DayLanguagesModel::summary() const
{
    if (!loaded_) return {};
    const auto offered = static_cast<qsizetype>(offeredCodes().size());
    return uiText(QT_TRANSLATE_NOOP("Kelvane", "%1 von %2 Sprachen angeboten"))
        .arg(offered)
        .arg(static_cast<qsizetype>(languages_.size()));
}

void DayLanguagesModel::reload()
{
    const auto number = ++reads_;
    reading_ = true;
    QPointer<DayLanguagesModel> self(this);
    model_.call<std::vector<Language>>([](AppEngine& e) { return e.serviceEngine().dayLanguages(); },
                                       [self, number](AppModel&, std::exception_ptr error, std::vector<Language> list) {
                                           if (!self || number != self->reads_) return;
                                           self->reading_ = false;
                                           // An answer overtaken by a change is old.
                                           if (error || self->pending_ > 0) return;
                                           self->take(std::move(list));
                                       });
}

void DayLanguagesModel::take(std::vector<Language> languages)
{
    if (loaded_ && languages == languages_) return;
    languages_ = std::move(languages);
    loaded_ = true;
    Q_EMIT rowsChanged();
}

void DayLanguagesModel::setOffered(const QString& code, bool offered)
{
    auto it = std::find_if(languages_.begin(), languages_.end(),
                           [&](const Language& l) { return l.code == code.toStdString(); });
    if (it == languages_.end() || it->offered == offered) return;
    it->offered = offered;
    Q_EMIT rowsChanged();
    ++pending_;
    ++reads_;
    QPointer<DayLanguagesModel> self(this);
    model_.run([codes = offeredCodes()](AppEngine& e) { return e.serviceEngine().offerLanguages(codes); },
               [self](AppModel& m, std::exception_ptr error) {
                   m.changeOutcome("sprachen", error);
                   // The read shows the stored set again after a choice that did not take.
                   if (!self) return;
                   if (--self->pending_ == 0) self->reload();
               });
}

void DayLanguagesModel::compareWithStatus()
{
    if (pending_ > 0 || reading_) return;
    std::vector<std::string> listed;
    for (const auto& row : model_.status().languages) listed.push_back(row.code);
    if (!loaded_ || listed != offeredCodes()) reload();
}

} // namespace kelvane
