// The demonstration's settings: the admin pages' document kept in memory and changed by their
// merge, in the history's area "einstellungen" as the live engine's, so a row of the window
// behaves here as it does over a real session.

#include "app/demo/DemoEngine.hpp"
#include "core/settings/AdminSettings.hpp"
#include "server/history/HistoryAreas.hpp"

namespace kelvane {

void DemoEngine::startSettings()
{
    auto self = selfForHistory_;
    HistoryArea area;
    area.name = "einstellungen";
    area.title = "Einstellungen";
    area.art = HistoryPart{HistoryAreas::settingsExclude(), {{"languages", "code"}}};
    area.read = [self]() -> Task<std::optional<std::string>> {
        auto engine = self->lock();
        if (!engine) co_return std::nullopt;
        std::lock_guard lock(engine->mutex_);
        co_return AdminSettings::data(engine->adminSettings_);
    };
    area.write = [self](std::string stored) -> Task<void> {
        auto engine = self->lock();
        if (!engine) co_return;
        engine->mergeAdminSettings(stored);
    };
    area.describer = &HistoryAreas::settingsDescribe;
    history_->connect({std::move(area)});
}

void DemoEngine::mergeAdminSettings(const std::string& document)
{
    std::lock_guard lock(mutex_);
    AppSettings next = adminSettings_;
    AdminSettings::mergeJSON(document, next, now());
    adminSettings_ = std::move(next);
}

AppEngine::Task<std::optional<std::string>> DemoEngine::settingsDocument()
{
    std::lock_guard lock(mutex_);
    co_return AdminSettings::data(adminSettings_);
}

AppEngine::Task<std::optional<std::string>> DemoEngine::changeSettings(std::string document,
                                                                       std::optional<std::string> description)
{
    // Named first (g++ 12 co_await temporaries, CONTRIBUTING.md).
    std::function<Task<void>()> step = [this, document = std::move(document)]() -> Task<void> {
        mergeAdminSettings(document);
        co_return;
    };
    try {
        co_await history_->recorded<void>("einstellungen", std::move(description), std::nullopt, std::move(step));
    } catch (const std::exception& e) {
        co_return std::string(e.what());
    }
    co_return std::nullopt;
}

} // namespace kelvane
