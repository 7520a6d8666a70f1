/*
 * Keeps settings, hints, glossary and speaker cards in memory behind one mutex, so a test can set
 * a state, let code read and write it through the controller's coroutine operations, and then
 * inspect the state, the recorded calls and the log lines. The speaker operations that write go
 * through note() first, which records the call and may throw, so a scripted failure leaves the
 * cards as they were.
 */
#pragma once

// A session whose settings areas hold state, for the change history's areas, undo and redo.

#include <future>
#include <mutex>
#include <string>
#include <vector>

#include <boost/asio/co_spawn.hpp>
#include <boost/asio/io_context.hpp>
#include <boost/asio/use_future.hpp>

#include "HistoryLoop.hpp"
#include "fakes/FakeLiveSessionController.hpp"
#include "server/history/History.hpp"
#include "server/history/HistoryJSON.hpp"

namespace kelvane::test {

class HistorySession : public FakeLiveSessionController {
    // First, so that the members below can use them.
    template <class F> auto locked(F f) const
    {
        // The mutex is not recursive, so f must not call another member that locks. The callables
        // here contain no co_await either, so the lock is released on the thread that took it.
        std::lock_guard lock(mutex_);
        return f();
    }
    template <class F> auto locked(F f)
    {
        std::lock_guard lock(mutex_);
        return f();
    }

public:
    // Scripting and observation.
    void setSettings(JSON settings)
    {
        locked([&] { settings_ = std::move(settings); });
    }
    JSON settings() const
    {
        return locked([&] { return settings_; });
    }
    void setHintsText(std::string hints)
    {
        locked([&] { hints_ = std::move(hints); });
    }
    std::string hints() const
    {
        return locked([&] { return hints_; });
    }
    void setGlossaryEntries(std::vector<GlossaryEntry> entries)
    {
        locked([&] { glossary_ = std::move(entries); });
    }
    std::vector<GlossaryEntry> glossaryEntries() const
    {
        return locked([&] { return glossary_; });
    }
    void setCards(JSON cards)
    {
        locked([&] { cards_ = std::move(cards); });
    }
    JSON cards() const
    {
        return locked([&] { return cards_; });
    }
    void setInterfaceAnswer(std::string answer)
    {
        locked([&] { interfaceAnswer_ = std::move(answer); });
    }
    std::vector<std::string> calls() const
    {
        return locked([&] { return calls_; });
    }
    std::vector<std::string> logLines() const
    {
        return locked([&] { return log_; });
    }
    // The speaker operation named so fails with ControllerError::badRequest("kaputt").
    void failOn(std::string call)
    {
        // Stays in force for later calls until it is replaced; an empty string turns it off.
        locked([&] { failing_ = std::move(call); });
    }

    // The areas' operations.
    Task<Bytes> settingsJSON() override
    {
        co_return locked([&] { return HistoryJSON::data(settings_); });
    }
    Task<Bytes> updateSettings(Bytes json) override
    {
        // Parsed before the lock and the merge, so malformed input throws with the settings
        // unchanged.
        const JSON patch = json::parse(json);
        co_return locked([&] {
            mergeHistoryPatch(settings_, patch);
            return HistoryJSON::data(settings_);
        });
    }
    Task<SessionInfo> status() override
    {
        // Takes the base class's answer and replaces only the hints, so the other fields do not
        // reflect state set here.
        SessionInfo info = co_await FakeLiveSessionController::status();
        info.hints = hints();
        co_return info;
    }
    Task<void> setHints(std::string text) override
    {
        setHintsText(std::move(text));
        co_return;
    }
    Task<std::vector<GlossaryEntry>> glossary() override { co_return glossaryEntries(); }
    Task<void> setGlossary(std::vector<GlossaryEntry> entries) override
    {
        setGlossaryEntries(std::move(entries));
        co_return;
    }
    Task<Bytes> interfaceOutputJSON() override
    {
        co_return locked([&] { return interfaceAnswer_; });
    }
    Task<Bytes> speakerCardsJSON() override
    {
        co_return locked([&] { return HistoryJSON::data(cards_); });
    }
    Task<Bytes> deleteSpeaker(std::string id) override
    {
        note("deleteSpeaker " + id);
        locked([&] {
            // Rebuilds the list instead of erasing during the loop; the order of the remaining
            // cards is kept, and an unknown id changes nothing.
            JSON kept = JSON::array();
            for (const auto& card : cards_)
                if (card.value("id", "") != id) kept.push_back(card);
            cards_ = kept;
        });
        co_return "{}";
    }
    Task<Bytes> importSpeakers(Bytes json) override
    {
        note("importSpeakers " + json);
        const JSON cards = json::parse(json);
        locked([&] {
            for (const auto& card : cards) {
                // Only ids not yet present are appended; an existing card keeps its values. The
                // search runs over the growing list, so a second card with the same id in one
                // import is skipped as well.
                bool found = false;
                for (auto& existing : cards_)
                    if (existing.value("id", "") == card.value("id", "")) found = true;
                if (!found) cards_.push_back(card);
            }
        });
        co_return "{}";
    }
    Task<Bytes> saveSpeaker(Bytes json) override
    {
        note("saveSpeaker " + json);
        const JSON saved = json::parse(json);
        locked([&] {
            // Merges top-level fields into the card with the same id: saving {"id":"1","name":"B"}
            // over {"id":"1","name":"A","x":2} keeps x. A null is stored as null, and an unknown
            // id adds no card.
            for (auto& card : cards_)
                if (card.value("id", "") == saved.value("id", ""))
                    for (const auto& [key, value] : saved.items()) card[key] = value;
        });
        co_return "{}";
    }
    Task<Bytes> setSpeakerPhoto(std::string id, Bytes image) override
    {
        // Photo operations are only recorded; the cards do not change, so tests have to look at
        // calls().
        note("setSpeakerPhoto " + id + " " + image);
        co_return "{}";
    }
    Task<Bytes> deleteSpeakerPhoto(std::string id) override
    {
        note("deleteSpeakerPhoto " + id);
        co_return "{}";
    }
    Task<void> noteLine(LogLevel, std::string message) override
    {
        locked([&] { log_.push_back(std::move(message)); });
        co_return;
    }

private:
    // Records first and throws afterwards, so a failed call still appears in calls().
    void note(std::string call)
    {
        std::string failing;
        locked([&] {
            calls_.push_back(call);
            failing = failing_;
        });
        // Compares the start of the recorded text, arguments included: "deleteSpeaker 1" picks out
        // ids starting with 1, while plain "deleteSpeaker" also matches "deleteSpeakerPhoto 1".
        if (!failing.empty() && call.rfind(failing, 0) == 0) throw ControllerError::badRequest("kaputt");
    }

    mutable std::mutex mutex_;
    JSON settings_ = JSON::object();
    std::string hints_;
    std::vector<GlossaryEntry> glossary_;
    JSON cards_ = JSON::array();
    std::string interfaceAnswer_ = R"({"settings":null})";
    std::vector<std::string> calls_;
    std::vector<std::string> log_;
    std::string failing_;
};

} // namespace kelvane::test
