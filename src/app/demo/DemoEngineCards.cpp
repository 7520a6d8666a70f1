// The demo's speaker cards and voice clones, held in memory, and the fixed replies of the
// sample check, the card photo and the listening sample.

#include <algorithm>

#include <boost/asio/steady_timer.hpp>
#include <boost/asio/this_coro.hpp>
#include <boost/asio/use_awaitable.hpp>

#include "app/base/BlankTrimmed.hpp"
#include "app/demo/DemoEngine.hpp"
#include "core/text/Text.hpp"
#include "core/util/ISOTime.hpp"
#include "core/util/JSON.hpp"

namespace kelvane {

namespace asio = boost::asio;

namespace {

asio::awaitable<void> demoCardPause(std::chrono::milliseconds duration)
{
    // A zero or negative duration returns without building a timer, so a demo set to no delay
    // never suspends here.
    if (duration <= std::chrono::milliseconds::zero()) co_return;
    asio::steady_timer timer(co_await asio::this_coro::executor, duration);
    try {
        co_await timer.async_wait(asio::use_awaitable);
    } catch (const boost::system::system_error&) {
        // A cancelled wait only ends the pause early; the answer comes all the same.
    }
}

AppAnswer demoCardAnswer(std::optional<std::string> data)
{
    AppAnswer answer;
    answer.data = std::move(data);
    return answer;
}

} // namespace

void DemoEngine::startCards(bool cloneDone)
{
    JSON finn = {{"id", "finn-adler"}, {"name", "Finn Adler"}, {"elevenVoiceID", ""},       {"enrolled", false},
                 {"gender", "male"},   {"cloneByApp", false},  {"appClones", JSON::array()}};
    JSON ute = {{"id", "ute-kern"},
                {"name", "Ute Kern"},
                {"elevenVoiceID", ""},
                {"enrolled", true},
                {"enrolledAt", "2026-11-20T10:00:00Z"},
                {"enrolledSeconds", 84.0},
                {"gender", "female"},
                {"cloneByApp", false},
                {"appClones", JSON::array()}};
    // The clone is noted in two places that have to agree: elevenVoiceID is the voice in use and
    // appClones the list it comes from. cloneDelete matches a voice ID against both.
    if (cloneDone) {
        ute["elevenVoiceID"] = "demoklon1";
        ute["cloneByApp"] = true;
        ute["cloneConsentAt"] = "2026-11-24T19:30:00Z";
        ute["appClones"] = JSON::array({JSON{{"voiceID", "demoklon1"},
                                             {"name", "Ute Kern (" + editionWord() + ")"},
                                             {"createdAt", "2026-11-24T19:30:00Z"},
                                             {"sampleSeconds", 96.0},
                                             {"assigned", true}}});
    }
    // The order counts: in mode "auto" cardsJSON takes the last card as the current one, here
    // ute-kern.
    demoCards_ = {std::move(finn), std::move(ute)};
}

// The pointer leads into demoCards_, so it holds only while the caller keeps mutex_ and nothing is
// added to or removed from the list. A card whose id is missing or not a string never matches.
JSON* DemoEngine::findCard(const std::string& id)
{
    for (auto& card : demoCards_) {
        auto it = card.find("id");
        if (it != card.end() && it->is_string() && it->get<std::string>() == id) return &card;
    }
    return nullptr;
}

// Reads the cards and the mode without locking, so the callers hold mutex_ around it. The clone
// part is written only when given, which voiceClone does after making a voice.
std::optional<AppEngine::Bytes> DemoEngine::cardsJSON(const std::optional<JSON>& clone) const
{
    JSON out = JSON::object();
    out["profiles"] = JSON(demoCards_);
    out["mode"] = demoMode_;
    if (clone) out["clone"] = *clone;
    const JSON* current = nullptr;
    if (demoMode_ == "auto") {
        if (!demoCards_.empty()) current = &demoCards_.back();
    } else {
        // The modes "male" and "female" match no card id, so the answer then goes out without
        // currentID and currentName.
        for (const auto& card : demoCards_) {
            auto it = card.find("id");
            if (it != card.end() && it->is_string() && it->get<std::string>() == demoMode_) {
                current = &card;
                break;
            }
        }
    }
    if (current) {
        if (auto it = current->find("id"); it != current->end()) out["currentID"] = *it;
        if (auto it = current->find("name"); it != current->end()) out["currentName"] = *it;
    }
    try {
        return json::dump(out);
    } catch (const std::exception&) {
        return std::nullopt;
    }
}

AppEngine::Task<std::optional<AppEngine::Bytes>> DemoEngine::speakerCards()
{
    std::lock_guard lock(mutex_);
    co_return cardsJSON(std::nullopt);
}

AppEngine::Task<AppAnswer> DemoEngine::setSpeakerMode(std::string id)
{
    std::lock_guard lock(mutex_);
    // The three fixed modes pass without a lookup; any other id has to belong to a card. A refusal
    // comes before the assignment and leaves the old mode in place.
    if (id != "auto" && id != "male" && id != "female" && !findCard(id))
        co_return AppAnswer::withError("Sprecher unbekannt");
    demoMode_ = id;
    co_return demoCardAnswer(cardsJSON(std::nullopt));
}

AppEngine::Task<AppAnswer> DemoEngine::speakerSave(Bytes data)
{
    JSON object;
    try {
        object = json::parse(data);
    } catch (const std::exception&) {
        co_return AppAnswer::withError("JSON nötig");
    }
    if (!object.is_object()) co_return AppAnswer::withError("JSON nötig");
    std::lock_guard lock(mutex_);
    const auto idValue = object.find("id");
    const std::string id = idValue != object.end() && idValue->is_string() ? idValue->get<std::string>() : "";
    const auto hidden = object.find("hidden");
    // The branch depends on whether the id is found, not on whether one was sent: an unknown id
    // also creates a card, and that card gets a fresh id.
    if (JSON* card = findCard(id)) {
        // These four keys are copied as they come, whatever their JSON type. The id, the enrolment
        // and the clone list can't be changed through this call.
        for (const char* key : {"name", "elevenVoiceID", "gender", "color"})
            if (auto it = object.find(key); it != object.end()) (*card)[key] = *it;
        // Absence of the key means not hidden, so false erases it instead of storing false. A
        // value that is not a boolean changes nothing.
        if (hidden != object.end() && hidden->is_boolean()) {
            if (hidden->get<bool>())
                (*card)["hidden"] = true;
            else
                card->erase("hidden");
        }
    } else {
        auto textOf = [&](const char* key, std::string fallback) {
            auto it = object.find(key);
            return it != object.end() && it->is_string() ? it->get<std::string>() : fallback;
        };
        const std::string name = blankTrimmed(textOf("name", ""), " \t\n\r");
        std::string slug = text::lower(name);
        // "Anna Maria" with a drawn 42 becomes the id "anna-maria-42"; this step turns only spaces
        // into hyphens.
        std::replace(slug.begin(), slug.end(), ' ', '-');
        JSON created = {{"id", slug + "-" + std::to_string(draw(10, 99))},
                        {"name", name},
                        {"elevenVoiceID", textOf("elevenVoiceID", "")},
                        {"enrolled", false},
                        {"gender", textOf("gender", "male")},
                        {"cloneByApp", false},
                        {"appClones", JSON::array()}};
        if (auto it = object.find("color"); it != object.end()) created["color"] = *it;
        if (hidden != object.end() && hidden->is_boolean() && hidden->get<bool>()) created["hidden"] = true;
        demoCards_.push_back(std::move(created));
    }
    co_return demoCardAnswer(cardsJSON(std::nullopt));
}

AppEngine::Task<AppAnswer> DemoEngine::speakerDelete(std::string id)
{
    std::lock_guard lock(mutex_);
    // An unknown id removes nothing and is no error; the answer is the unchanged list.
    std::erase_if(demoCards_, [&](const JSON& card) {
        auto it = card.find("id");
        return it != card.end() && it->is_string() && it->get<std::string>() == id;
    });
    // Without this the mode would go on naming a card that no longer exists, and cardsJSON would
    // find no current one.
    if (demoMode_ == id) demoMode_ = "auto";
    co_return demoCardAnswer(cardsJSON(std::nullopt));
}

AppEngine::Task<AppAnswer> DemoEngine::voiceClone(std::string id, Path, bool cloning, bool agreed)
{
    {
        // The block ends the lock before the pause, so other calls can run during it and mutex_ is
        // not held across a co_await. This first check lets an unknown id fail at once and not
        // after the wait.
        std::lock_guard lock(mutex_);
        if (!findCard(id)) co_return AppAnswer::withError("Sprecher unbekannt");
    }
    co_await demoCardPause(options_.cloneDuration);
    std::lock_guard lock(mutex_);
    // The card may have gone during the wait; the demo then answers as for an unknown card.
    JSON* card = findCard(id);
    if (!card) co_return AppAnswer::withError("Sprecher unbekannt");
    (*card)["enrolled"] = true;
    if (!cloning) co_return demoCardAnswer(cardsJSON(std::nullopt));
    if (!agreed) co_return AppAnswer::withError("Ohne Einverständnis kein Klon.");
    // Three digits always follow, so a drawn voice ID can't equal the "demoklon1" from startCards.
    const std::string voice = "demoklon" + std::to_string(draw(100, 999));
    const std::string nowText = isotime::format(now());
    // The index creates the entry as null when the card has none; the next line then makes it an
    // array, which the loop and push_back rely on.
    JSON& clones = (*card)["appClones"];
    if (!clones.is_array()) clones = JSON::array();
    // All older clones lose the mark before the new one is added with it, so at most one is
    // assigned.
    for (auto& clone : clones)
        if (clone.is_object()) clone["assigned"] = false;
    const auto name = card->find("name");
    clones.push_back(JSON{{"voiceID", voice},
                          {"name", (name != card->end() && name->is_string() ? name->get<std::string>() : "") + " (" +
                                       editionWord() + ")"},
                          {"createdAt", nowText},
                          {"sampleSeconds", 96.0},
                          {"assigned", true}});
    (*card)["elevenVoiceID"] = voice;
    (*card)["cloneByApp"] = true;
    (*card)["cloneConsentAt"] = nowText;
    co_return demoCardAnswer(cardsJSON(JSON{{"ok", true}, {"voiceID", voice}}));
}

AppEngine::Task<AppAnswer> DemoEngine::cloneDelete(std::string id, std::string voiceID)
{
    std::lock_guard lock(mutex_);
    JSON* card = findCard(id);
    if (!card) co_return AppAnswer::withError("Sprecher unbekannt");
    if (auto clones = card->find("appClones"); clones != card->end() && clones->is_array()) {
        JSON kept = JSON::array();
        for (auto& clone : *clones) {
            auto voice = clone.is_object() ? clone.find("voiceID") : clone.end();
            if (clone.is_object() && voice != clone.end() && voice->is_string() && voice->get<std::string>() == voiceID)
                continue;
            kept.push_back(clone);
        }
        *clones = std::move(kept);
    }
    // The card loses its voice only if the deleted clone was the one in use. No remaining clone
    // takes its place.
    if (auto voice = card->find("elevenVoiceID");
        voice != card->end() && voice->is_string() && voice->get<std::string>() == voiceID) {
        (*card)["elevenVoiceID"] = "";
        (*card)["cloneByApp"] = false;
    }
    co_return demoCardAnswer(cardsJSON(std::nullopt));
}

AppEngine::Task<AppAnswer> DemoEngine::cloneSampleCheck(std::string, Path)
{
    co_await demoCardPause(options_.pruefDuration);
    // The figures fit together: 102 s in total less 96 s of speech leaves the 6 s named in the
    // warning, and voiceClone stores the same 96 s as sampleSeconds.
    JSON check = {{"ok", true},
                  {"totalSeconds", 102.0},
                  {"speechSeconds", 96.0},
                  {"usedSeconds", 96.0},
                  {"lufs", -19.4},
                  {"speechShare", 0.93},
                  {"problems", JSON::array()},
                  {"warnings", JSON::array({"Gesang/Musik (6 s) wird herausgeschnitten."})}};
    try {
        co_return demoCardAnswer(json::dump(JSON{{"check", std::move(check)}}));
    } catch (const std::exception&) {
        co_return AppAnswer{};
    }
}

AppEngine::Task<AppAnswer> DemoEngine::speakerPhoto(std::string, std::optional<Bytes>)
{
    co_return AppAnswer::withError("In der Demo gibt es keine Fotos.");
}

AppEngine::Task<AppAnswer> DemoEngine::clonePreview(std::string, std::string)
{
    co_return AppAnswer::withError("In der Demo gibt es keine Hörprobe.");
}

namespace {

// Query, start and stop share this state, so they agree on the limit and the input; missingInput
// tells why nothing can be recorded.
AppSampleRecording demoSampleRecording()
{
    AppSampleRecording out;
    out.limit = 180;
    out.input = "Demo";
    out.missingInput = "In der Demo gibt es keine Aufnahme.";
    return out;
}

} // namespace

AppEngine::Task<AppSampleRecording> DemoEngine::sampleRecording() { co_return demoSampleRecording(); }

AppEngine::Task<AppSampleRecording> DemoEngine::startSampleRecording()
{
    auto out = demoSampleRecording();
    out.error = out.missingInput;
    co_return out;
}

AppEngine::Task<AppSampleRecording> DemoEngine::stopSampleRecording() { co_return demoSampleRecording(); }

} // namespace kelvane
