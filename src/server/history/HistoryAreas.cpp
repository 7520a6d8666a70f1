/*
 * Builds the settings areas whose states the history compares and restores, each a reader that
 * turns an owner's state into JSON bytes, a writer that hands such bytes back and, for some, a
 * describer that words the change. `forController` fetches the roles once and binds them into the
 * lambdas, so the history later needs only the area itself. States travel as text: a reader gives
 * none when it has nothing usable, and the writers that must decode first throw before they touch
 * the owner. Speaker cards are not replaced as a whole; `speakerCardsWrite` compares the wanted
 * list with the current one and changes only the cards that differ.
 */
#include "server/history/HistoryAreas.hpp"

#include "core/control/ControllerError.hpp"
#include "core/control/GlossaryController.hpp"
#include "core/control/InterfaceOutputsController.hpp"
#include "core/control/ProPresenterController.hpp"
#include "core/control/RunningOrderController.hpp"
#include "core/control/SessionControlController.hpp"
#include "core/control/SessionStatusController.hpp"
#include "core/control/SettingsController.hpp"
#include "core/control/SpeakerController.hpp"
#include "core/control/TrainingController.hpp"
#include "core/control/VideoSpeakerController.hpp"
#include "core/util/Base64.hpp"
#include "core/util/JSON.hpp"
#include "server/history/HistoryJSON.hpp"

namespace kelvane {

namespace asio = boost::asio;

namespace {

using Bytes = std::optional<std::string>;
// Each reader and writer is a coroutine of its own with its role in its frame, so an area's
// operation outlives nothing it needs.

template <class T> Bytes historyEncoded(const T& value)
{
    // Only an encoding failure becomes none; any other exception passes through to the caller.
    // With none as the state before, `recorded` still runs the change itself, so a state that
    // cannot be encoded does not block the user's action.
    try {
        return HistoryJSON::data(json::encode(value));
    } catch (const EncodeError&) {
        return std::nullopt;
    }
}

asio::awaitable<Bytes> historyReadSettings(SettingsControllerPtr c) { co_return co_await c->settingsJSON(); }

asio::awaitable<void> historyWriteSettings(SettingsControllerPtr c, std::string state)
{
    co_await c->updateSettings(std::move(state));
}

asio::awaitable<Bytes> historyReadGlossary(GlossaryControllerPtr c)
{
    // The awaited copy is encoded here rather than by the owner, so the bytes describe the
    // glossary as it was when the call returned.
    const auto entries = co_await c->glossary();
    co_return historyEncoded(entries);
}

asio::awaitable<void> historyWriteGlossary(GlossaryControllerPtr c, std::string state)
{
    // The optional tells a broken document from an empty glossary: `[]` decodes to an empty vector
    // and clears the glossary, while text that does not parse or decode leaves it unset and ends
    // in the error before `setGlossary` runs.
    std::optional<std::vector<GlossaryEntry>> entries;
    if (auto parsed = HistoryJSON::read(state)) {
        try {
            entries = json::decode<std::vector<GlossaryEntry>>(*parsed);
        } catch (const std::exception&) {
            // Reported below, with the area's own text.
        }
    }
    if (!entries) throw HistoryError::failed("Glossar ungültig");
    co_await c->setGlossary(std::move(*entries));
}

asio::awaitable<Bytes> historyReadHints(SessionStatusControllerPtr c)
{
    // The hints are one field of the whole status, so they are wrapped as an object with the
    // single member `hints`, the shape `historyWriteHints` unpacks. Reading and writing go through
    // two different roles.
    const auto status = co_await c->status();
    co_return HistoryJSON::data(JSON{{"hints", status.hints}});
}

asio::awaitable<void> historyWriteHints(SessionControlControllerPtr c, std::string state)
{
    std::string hints;
    if (auto parsed = HistoryJSON::read(state); parsed && parsed->is_object()) {
        auto it = parsed->find("hints");
        if (it != parsed->end() && it->is_string()) hints = it->get<std::string>();
    }
    co_await c->setHints(std::move(hints));
}

asio::awaitable<Bytes> historyReadRunningOrder(RunningOrderControllerPtr c)
{
    const auto order = co_await c->runningOrder();
    // An order that cannot be encoded counts as the empty object instead of none, so this area
    // still has a state to compare before and after a change.
    if (auto bytes = historyEncoded(order)) co_return bytes;
    co_return HistoryJSON::data(JSON::object());
}

asio::awaitable<void> historyWriteRunningOrder(RunningOrderControllerPtr c, std::string state)
{
    co_await c->setRunningOrder(std::move(state));
}

asio::awaitable<Bytes> historyReadTraining(TrainingControllerPtr c)
{
    const auto data = co_await c->training();
    co_return historyEncoded(data);
}

asio::awaitable<void> historyWriteTraining(TrainingControllerPtr c, std::string state)
{
    // As with the glossary, decoding is finished before the owner is called, so an unreadable
    // state throws and leaves the training data as it was.
    std::optional<TrainingData> data;
    if (auto parsed = HistoryJSON::read(state)) {
        try {
            data = json::decode<TrainingData>(*parsed);
        } catch (const std::exception&) {
            // Reported below, with the area's own text.
        }
    }
    if (!data) throw HistoryError::failed("Training ungültig");
    co_await c->setTraining(std::move(*data));
}

asio::awaitable<Bytes> historyReadSpeakers(SpeakerControllerPtr c) { co_return co_await c->speakerCardsJSON(); }

asio::awaitable<Bytes> historyReadMapping(ProPresenterControllerPtr c)
{
    const auto mapping = co_await c->propresenterMapping();
    co_return historyEncoded(mapping);
}

asio::awaitable<void> historyWriteMapping(ProPresenterControllerPtr c, std::string state)
{
    co_await c->setPropresenterMapping(std::move(state));
}

asio::awaitable<Bytes> historyReadInterface(InterfaceOutputsControllerPtr c)
{
    const auto answer = co_await c->interfaceOutputJSON();
    // The answer carries more than the settings, so only its `settings` member becomes the state.
    // The writer therefore hands the owner that inner object, not the full answer.
    co_return HistoryAreas::settingsObject(answer);
}

asio::awaitable<void> historyWriteInterface(InterfaceOutputsControllerPtr c, std::string state)
{
    co_await c->setInterfaceOutput(std::move(state));
}

asio::awaitable<Bytes> historyReadVideo(VideoSpeakerControllerPtr c)
{
    const auto answer = co_await c->videoSpeakerJSON();
    co_return HistoryAreas::settingsObject(answer);
}

asio::awaitable<void> historyWriteVideo(VideoSpeakerControllerPtr c, std::string state)
{
    co_await c->setVideoSpeaker(std::move(state));
}

// For an area whose owner has no operations here: nothing is ever recorded, so a write can
// only come from a mistake.
HistoryArea::Reader historyReadsNothing()
{
    // This lambda is a coroutine itself, which is fine only because it captures nothing: captures
    // live in the lambda object, not in the coroutine frame, and could be gone when the coroutine
    // resumes.
    return []() -> asio::awaitable<Bytes> { co_return std::nullopt; };
}

asio::awaitable<void> historyRefusesWrite(std::string title)
{
    throw ControllerError::unavailable(title + " nicht verfügbar");
    // Never reached, but it makes the function a coroutine. Without it the exception would leave
    // the call itself instead of appearing when the returned awaitable is awaited.
    co_return;
}

HistoryArea::Writer historyWritesNothing(std::string title)
{
    // The lambda only forwards: `title` is copied into the frame of `historyRefusesWrite`, so the
    // awaitable stays valid even if the writer is destroyed before it is awaited.
    return [title](std::string) { return historyRefusesWrite(title); };
}

// The first field is none where the state itself is the array, as for the glossary and the speaker
// cards; training keeps its list in the member `examples`. The second names the member that
// identifies an item, so a renamed speaker card keeps its identity through `id`, while a glossary
// entry with a new `term` counts as a different one.
HistoryList glossaryList() { return HistoryList{std::nullopt, "term", true, {}, {}}; }
HistoryList speakerHistoryList() { return HistoryList{std::nullopt, "id", false, {}, {"photoBase64"}}; }
HistoryList trainingList() { return HistoryList{"examples", "id", false, {"ignored"}, {}}; }

std::optional<JSON> arrayOfObjects(std::string_view bytes)
{
    auto parsed = HistoryJSON::read(bytes);
    // `itemList` serves only as a test here; the parsed document is returned whole, so callers can
    // loop over it and look up members without checking its shape again.
    if (!parsed || !HistoryJSON::itemList(*parsed, std::nullopt)) return std::nullopt;
    return parsed;
}

std::string cardID(const JSON& card)
{
    // A missing `id` and one that is no string both give the empty text, so such cards count as
    // having the same ID in the comparisons of `speakerCardsWrite`.
    auto it = card.find("id");
    if (it != card.end() && it->is_string()) return it->get<std::string>();
    return {};
}

const JSON* cardMember(const JSON& card, const std::string& key)
{
    // The pointer leads into `card` and is valid only while that card lives unmodified. Null means
    // the member is absent; a member that holds JSON null gives a pointer.
    auto it = card.find(key);
    return it == card.end() ? nullptr : &*it;
}

std::string cardText(const JSON& card, const std::string& key)
{
    const JSON* value = cardMember(card, key);
    return value && value->is_string() ? value->get<std::string>() : std::string{};
}

// The attributes saveSpeaker takes, from a stored card.
JSON savedAttributes(const JSON& card)
{
    // Members that are missing or of the wrong type are written out as empty text, null or false,
    // so that saving also resets an attribute the stored card does not have. `gender` is the
    // exception: it is left out unless it is a string.
    JSON out{
        {"id", cardID(card)}, {"name", cardText(card, "name")}, {"elevenVoiceID", cardText(card, "elevenVoiceID")}};
    if (const JSON* gender = cardMember(card, "gender"); gender && gender->is_string()) out["gender"] = *gender;
    const JSON* consent = cardMember(card, "cloneConsentAt");
    out["cloneConsentAt"] = consent && consent->is_string() ? *consent : JSON(nullptr);
    // `color` is passed on with whatever type it has, unlike its neighbours, which are checked.
    const JSON* color = cardMember(card, "color");
    out["color"] = color ? *color : JSON(nullptr);
    const JSON* hidden = cardMember(card, "hidden");
    out["hidden"] = hidden && hidden->is_boolean() ? *hidden : JSON(false);
    return out;
}

} // namespace

const std::set<std::string, std::less<>>& HistoryAreas::settingsExclude()
{
    // Built once on first use and alive until the program ends, so the returned reference stays
    // valid. A settings path missing from this set is compared and recorded, so a new secret or a
    // value the server only reports needs its path here. Paths can be deep:
    // `runtime.voiceTempo.range` is left out while the rest of `runtime.voiceTempo` is kept.
    static const std::set<std::string, std::less<>> paths{
        "version",
        "online.address",
        "online.available",
        "translator.balanceSetAt",
        "elevenlabs.models",
        "lookahead.models",
        "lookahead.ranges",
        "lookahead.standard",
        "lookahead.regieEfforts",
        "speed.ranges",
        "speed.standard",
        "speed.catchUpSpan",
        "runtime.textStopRange",
        "runtime.voiceStopRange",
        "runtime.voiceTempo.range",
        "runtime.voiceTempo.standard",
        "regie.macLanguages",
        "regie.elevenUnsupported",
        "audio.input",
        "hints",
        "passwords",
        "tokens",
        "passwordTechnikSet",
        "passwordAdminSet",
        "tokenTechnikSet",
        "tokenAdminSet",
    };
    return paths;
}

std::optional<std::string> HistoryAreas::settingsObject(std::string_view answer)
{
    auto parsed = HistoryJSON::read(answer);
    if (!parsed || !parsed->is_object()) return std::nullopt;
    auto it = parsed->find("settings");
    // An answer without the member gives none rather than an empty object, which would look like
    // settings that had all been removed.
    if (it == parsed->end()) return std::nullopt;
    return HistoryJSON::data(*it);
}

asio::awaitable<void> HistoryAreas::speakerCardsWrite(SpeakerControllerPtr controller, std::string wanted)
{
    // Both lists are read and checked before the first change, so an unreadable one fails with
    // every card still in place. Example: with cards a and b now and b (renamed) and c wanted, a
    // is deleted, b is imported and saved, and c is created with its picture.
    const auto target = arrayOfObjects(wanted);
    if (!target) throw HistoryError::failed("Sprecherkarten nicht lesbar");
    const auto currentBytes = co_await controller->speakerCardsJSON();
    const auto current = arrayOfObjects(currentBytes);
    if (!current) throw HistoryError::failed("Sprecherkarten nicht lesbar");

    // The wanted IDs are gathered first so that the deletion below can test each current card by
    // lookup. Deleting does not disturb that loop, because `current` is a copy read beforehand.
    std::set<std::string> targetIDs;
    for (const auto& card : *target) targetIDs.insert(cardID(card));
    for (const auto& card : *current)
        if (std::string id = cardID(card); !targetIDs.contains(id)) co_await controller->deleteSpeaker(std::move(id));

    for (const auto& card : *target) {
        const std::string id = cardID(card);
        // Stays null when the session lacks the card, which the steps below use to tell a new card
        // from a changed one. Otherwise it points into `current`, the state before this write.
        const JSON* now = nullptr;
        for (const auto& existing : *current)
            if (cardID(existing) == id) {
                now = &existing;
                break;
            }
        // Cards that are already equal cause no call at all, so an undo of one card leaves the
        // others alone.
        if (now && HistoryJSON::same(now, &card)) continue;

        JSON imported = card;
        imported.erase("photoBase64");
        // A card the session lacks arrives with its picture; an existing card's picture is
        // only touched below, and only when it differs.
        const JSON* photo = cardMember(card, "photoBase64");
        // The string check must come first, because `get_ref` throws on a value of another type.
        const bool hasPhoto = photo && photo->is_string() && !photo->get_ref<const std::string&>().empty();
        if (!now && hasPhoto) imported["photoBase64"] = *photo;
        // The import takes a list, so the single card is wrapped in an array. The save after it
        // sends the attributes with their explicit nulls and defaults and has to follow, since it
        // addresses the card by the ID just imported.
        JSON importList = JSON::array();
        importList.push_back(std::move(imported));
        std::string importBytes = HistoryJSON::data(importList);
        co_await controller->importSpeakers(std::move(importBytes));
        std::string attributes = HistoryJSON::data(savedAttributes(card));
        co_await controller->saveSpeaker(std::move(attributes));

        // A new card already got its picture with the import, and testing `now` first also keeps
        // the null pointer from being dereferenced. Only an existing card with a different picture
        // goes on; if the target has none, `picture` stays unset and the current picture is
        // deleted.
        if (!now || HistoryJSON::same(cardMember(*now, "photoBase64"), photo)) continue;
        std::optional<std::string> picture;
        if (hasPhoto) picture = base64Decode(photo->get_ref<const std::string&>());
        if (picture)
            co_await controller->setSpeakerPhoto(id, std::move(*picture));
        else
            co_await controller->deleteSpeakerPhoto(id);
    }
}

HistoryArea HistoryAreas::accesses(HistoryArea::Reader read, HistoryArea::Writer write)
{
    // Reader and writer come from the caller, as no role covers this area. It is not part of
    // `forController`, so the caller has to connect it.
    return HistoryArea{
        "zugaenge", "Zugänge (OSC, RossTalk, Vuvezivir)", HistoryPart{}, std::move(read), std::move(write), nullptr};
}

std::vector<HistoryArea> HistoryAreas::forController(const ControllerRoles& roles)
{
    // The lambdas below capture these pointers by copy and pass them on by value, so each running
    // operation holds its own copy in its coroutine frame.
    const auto settings = roles.get<SettingsController>();
    const auto glossary = roles.get<GlossaryController>();
    const auto status = roles.get<SessionStatusController>();
    const auto control = roles.get<SessionControlController>();
    const auto speakers = roles.get<SpeakerController>();
    const auto runningOrder = roles.get<RunningOrderController>();
    const auto training = roles.get<TrainingController>();
    const auto outputs = roles.get<InterfaceOutputsController>();
    const auto video = roles.get<VideoSpeakerController>();
    const auto presenter = roles.get<ProPresenterController>();
    std::vector<HistoryArea> areas;
    // `languages` is paired with `code`, the same member by which the describer matches languages,
    // so both agree on which language is which.
    areas.push_back(HistoryArea{"einstellungen", "Einstellungen",
                                HistoryPart{settingsExclude(), {{"languages", "code"}}},
                                [settings] { return historyReadSettings(settings); },
                                [settings](std::string s) { return historyWriteSettings(settings, std::move(s)); },
                                &HistoryAreas::settingsDescribe});
    areas.push_back(
        HistoryArea{"glossar", "Glossar", glossaryList(), [glossary] { return historyReadGlossary(glossary); },
                    [glossary](std::string s) { return historyWriteGlossary(glossary, std::move(s)); },
                    [](const HistoryChange& a) { return listDescribe(a, "Glossar-Eintrag", "Glossar", "term"); }});
    areas.push_back(
        HistoryArea{"hinweise", "Hinweise für heute", HistoryWhole{}, [status] { return historyReadHints(status); },
                    [control](std::string s) { return historyWriteHints(control, std::move(s)); }, nullptr});
    areas.push_back(HistoryArea{
        "sprecher", "Sprecherkarten", speakerHistoryList(), [speakers] { return historyReadSpeakers(speakers); },
        [speakers](std::string s) { return speakerCardsWrite(speakers, std::move(s)); },
        [](const HistoryChange& a) { return listDescribe(a, "Sprecherkarte", "Sprecherkarten", "name"); }});
    areas.push_back(HistoryArea{
        "ablauf", "Ablauf", HistoryWhole{}, [runningOrder] { return historyReadRunningOrder(runningOrder); },
        [runningOrder](std::string s) { return historyWriteRunningOrder(runningOrder, std::move(s)); },
        &HistoryAreas::runningOrderDescribe});
    areas.push_back(HistoryArea{"training", "Training", trainingList(),
                                [training] { return historyReadTraining(training); },
                                [training](std::string s) { return historyWriteTraining(training, std::move(s)); },
                                &HistoryAreas::trainingDescribe});
    areas.push_back(HistoryArea{
        "zuordnung", "ProPresenter-Zuordnung", HistoryWhole{}, [presenter] { return historyReadMapping(presenter); },
        [presenter](std::string s) { return historyWriteMapping(presenter, std::move(s)); }, nullptr});
    // `deviceName` stands where the settings area passes its excluded paths, so it takes no part
    // in the comparison.
    areas.push_back(HistoryArea{"interface", "Ausgang zum Interface", HistoryPart{{"deviceName"}},
                                [outputs] { return historyReadInterface(outputs); },
                                [outputs](std::string s) { return historyWriteInterface(outputs, std::move(s)); },
                                nullptr});
    areas.push_back(HistoryArea{
        "video", "Sprecher über das Bild", HistoryPart{}, [video] { return historyReadVideo(video); },
        [video](std::string s) { return historyWriteVideo(video, std::move(s)); }, &HistoryAreas::videoDescribe});
    areas.push_back(HistoryArea{"apps", "Verbundene Apps", HistoryPart{}, historyReadsNothing(),
                                historyWritesNothing("Verbundene Apps"), &HistoryAreas::appsDescribe});
    return areas;
}

} // namespace kelvane
