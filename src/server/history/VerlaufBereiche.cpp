/*
 * Describes each settings area the history can record: its name and title, how its states are
 * compared, and how a state is read and written through a controller. `fuer` builds the list from
 * the controller roles, and `Verlauf` later calls the stored readers and writers. States travel as
 * JSON bytes, so a reader must produce the form that its writer accepts. Speaker cards are the
 * exception to a single write: a target state is reached by deleting, importing and adjusting
 * single cards.
 */
#include "server/history/VerlaufBereiche.hpp"

#include "core/control/ControllerError.hpp"
#include "core/control/LiveSessionController.hpp"
#include "core/util/Base64.hpp"
#include "core/util/JSON.hpp"
#include "server/history/VerlaufJSON.hpp"

namespace kelvane {

namespace asio = boost::asio;

namespace {

using Bytes = std::optional<std::string>;
using ControllerPtr = LiveSessionControllerPtr;

// Each reader and writer is a coroutine of its own with the controller in its frame, so an
// area's operation outlives nothing it needs.

template <class T> Bytes historyEncoded(const T& value)
{
    // A value that cannot be encoded counts as unreadable, so a change to it goes unrecorded
    // instead of failing.
    try {
        return VerlaufJSON::daten(json::encode(value));
    } catch (const EncodeError&) {
        return std::nullopt;
    }
}

asio::awaitable<Bytes> historyReadSettings(ControllerPtr c) { co_return co_await c->settingsJSON(); }

asio::awaitable<void> historyWriteSettings(ControllerPtr c, std::string state)
{
    co_await c->updateSettings(std::move(state));
}

asio::awaitable<Bytes> historyReadGlossary(ControllerPtr c)
{
    const auto entries = co_await c->glossary();
    co_return historyEncoded(entries);
}

asio::awaitable<void> historyWriteGlossary(ControllerPtr c, std::string state)
{
    // Stays empty both when the bytes are no JSON and when they do not decode as entries. Either
    // way the one error below is thrown before the controller is called, so the present glossary
    // remains.
    std::optional<std::vector<GlossaryEntry>> entries;
    if (auto parsed = VerlaufJSON::lesen(state)) {
        try {
            entries = json::decode<std::vector<GlossaryEntry>>(*parsed);
        } catch (const std::exception&) {
            // Reported below, with the area's own text.
        }
    }
    if (!entries) throw VerlaufFehler::fehlgeschlagen("Glossar ungültig");
    co_await c->setGlossary(std::move(*entries));
}

asio::awaitable<Bytes> historyReadHints(ControllerPtr c)
{
    const auto status = co_await c->status();
    // The bare text is wrapped in an object, {"hints": text}, which `historyWriteHints` opens
    // again; both sides must keep the same key.
    co_return VerlaufJSON::daten(JSON{{"hints", status.hints}});
}

asio::awaitable<void> historyWriteHints(ControllerPtr c, std::string state)
{
    // Stays empty unless the state is an object with a string under "hints"; in every other case
    // the hints are cleared rather than an error thrown.
    std::string hints;
    if (auto parsed = VerlaufJSON::lesen(state); parsed && parsed->is_object()) {
        auto it = parsed->find("hints");
        if (it != parsed->end() && it->is_string()) hints = it->get<std::string>();
    }
    co_await c->setHints(std::move(hints));
}

asio::awaitable<Bytes> historyReadAblauf(ControllerPtr c)
{
    const auto order = co_await c->ablauf();
    // Unlike the other encoded areas, this one falls back to an empty object when encoding fails,
    // so a state is still there to compare.
    if (auto bytes = historyEncoded(order)) co_return bytes;
    co_return VerlaufJSON::daten(JSON::object());
}

asio::awaitable<void> historyWriteAblauf(ControllerPtr c, std::string state)
{
    co_await c->setAblauf(std::move(state));
}

asio::awaitable<Bytes> historyReadTraining(TrainingControllerPtr c)
{
    const auto data = co_await c->training();
    co_return historyEncoded(data);
}

asio::awaitable<void> historyWriteTraining(TrainingControllerPtr c, std::string state)
{
    // The same course as for the glossary: unreadable or undecodable bytes leave this empty and
    // end in the area's own error, with nothing written.
    std::optional<TrainingData> data;
    if (auto parsed = VerlaufJSON::lesen(state)) {
        try {
            data = json::decode<TrainingData>(*parsed);
        } catch (const std::exception&) {
            // Reported below, with the area's own text.
        }
    }
    if (!data) throw VerlaufFehler::fehlgeschlagen("Training ungültig");
    co_await c->setTraining(std::move(*data));
}

asio::awaitable<Bytes> historyReadSpeakers(ControllerPtr c) { co_return co_await c->speakerCardsJSON(); }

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
    // The controller's answer wraps the settings, while `setInterfaceOutput` is given them bare;
    // only the inner object is therefore kept as the state. The video area does the same.
    co_return VerlaufBereiche::settingsObjekt(answer);
}

asio::awaitable<void> historyWriteInterface(InterfaceOutputsControllerPtr c, std::string state)
{
    co_await c->setInterfaceOutput(std::move(state));
}

asio::awaitable<Bytes> historyReadVideo(VideoSprecherControllerPtr c)
{
    const auto answer = co_await c->videoSprecherJSON();
    co_return VerlaufBereiche::settingsObjekt(answer);
}

asio::awaitable<void> historyWriteVideo(VideoSprecherControllerPtr c, std::string state)
{
    co_await c->setVideoSprecher(std::move(state));
}

// For an area whose owner has no operations here: nothing is ever recorded, so a write can
// only come from a mistake.
VerlaufBereich::Lesen historyReadsNothing()
{
    // No state before the change means that `festhalten` returns at once.
    return []() -> asio::awaitable<Bytes> { co_return std::nullopt; };
}

asio::awaitable<void> historyRefusesWrite(std::string title)
{
    throw ControllerError::unavailable(title + " nicht verfügbar");
    // Never reached, but `co_return` makes this function a coroutine. The error therefore appears
    // when the write is awaited, as with the real writers, and not when it is called.
    co_return;
}

VerlaufBereich::Schreiben historyWritesNothing(std::string title)
{
    // A plain lambda that passes a copy of the title into the coroutine, which therefore does not
    // depend on the lambda's life.
    return [title](std::string) { return historyRefusesWrite(title); };
}

// The glossary and the speaker cards are arrays themselves and name no member; the training data
// carries its list under "examples".
VerlaufListe glossaryList() { return VerlaufListe{std::nullopt, "term", true, {}, {}}; }
VerlaufListe speakerHistoryList() { return VerlaufListe{std::nullopt, "id", false, {}, {"photoBase64"}}; }
VerlaufListe trainingList() { return VerlaufListe{"examples", "id", false, {"ignored"}, {}}; }

std::optional<JSON> arrayOfObjects(std::string_view bytes)
{
    // Accepts only bytes whose outermost value `VerlaufJSON::liste` takes as a list, so callers
    // can loop over the result without testing it again.
    auto parsed = VerlaufJSON::lesen(bytes);
    if (!parsed || !VerlaufJSON::liste(*parsed, std::nullopt)) return std::nullopt;
    return parsed;
}

std::string cardID(const JSON& card)
{
    // A missing `id` or one that is no string gives an empty string, so cards without an id all
    // compare as the same one.
    auto it = card.find("id");
    if (it != card.end() && it->is_string()) return it->get<std::string>();
    return {};
}

const JSON* cardMember(const JSON& card, const std::string& key)
{
    // The pointer leads into `card` and holds only as long as that card lives and is not changed;
    // null means that the key is missing.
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
    // Missing values are mostly sent explicitly instead of being left out. A card with only id "a"
    // and name "A" gives an empty `elevenVoiceID`, null for `cloneConsentAt` and `color`, and
    // false for `hidden`; only `gender` is omitted.
    JSON out{
        {"id", cardID(card)}, {"name", cardText(card, "name")}, {"elevenVoiceID", cardText(card, "elevenVoiceID")}};
    if (const JSON* gender = cardMember(card, "gender"); gender && gender->is_string()) out["gender"] = *gender;
    const JSON* consent = cardMember(card, "cloneConsentAt");
    out["cloneConsentAt"] = consent && consent->is_string() ? *consent : JSON(nullptr);
    const JSON* color = cardMember(card, "color");
    out["color"] = color ? *color : JSON(nullptr);
    const JSON* hidden = cardMember(card, "hidden");
    out["hidden"] = hidden && hidden->is_boolean() ? *hidden : JSON(false);
    return out;
}

} // namespace

const std::set<std::string, std::less<>>& VerlaufBereiche::einstellungenAusnehmen()
{
    // Built on the first call and kept until the program ends, so the returned reference stays
    // valid. `fuer` copies the set into the settings area.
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

std::optional<std::string> VerlaufBereiche::settingsObjekt(std::string_view antwort)
{
    // {"settings": {"a": 1}, "x": 2} becomes {"a": 1}. Bytes that are no JSON object, or an object
    // without "settings", give no value, and the change is then not recorded.
    auto parsed = VerlaufJSON::lesen(antwort);
    if (!parsed || !parsed->is_object()) return std::nullopt;
    auto it = parsed->find("settings");
    if (it == parsed->end()) return std::nullopt;
    return VerlaufJSON::daten(*it);
}

asio::awaitable<void> VerlaufBereiche::sprecherkartenSchreiben(LiveSessionControllerPtr controller, std::string ziel)
{
    // Both the target and the present cards are read and tested before the first deletion, so an
    // unreadable list on either side leaves the cards untouched. The writes below are single
    // calls: if one fails, those before it stay in effect.
    const auto target = arrayOfObjects(ziel);
    if (!target) throw VerlaufFehler::fehlgeschlagen("Sprecherkarten nicht lesbar");
    const auto currentBytes = co_await controller->speakerCardsJSON();
    const auto current = arrayOfObjects(currentBytes);
    if (!current) throw VerlaufFehler::fehlgeschlagen("Sprecherkarten nicht lesbar");

    // Cards that the target lacks are deleted first. With target a, b and present b, c, card c is
    // deleted, b is compared and a is imported.
    std::set<std::string> targetIDs;
    for (const auto& card : *target) targetIDs.insert(cardID(card));
    for (const auto& card : *current)
        if (std::string id = cardID(card); !targetIDs.contains(id)) co_await controller->deleteSpeaker(std::move(id));

    for (const auto& card : *target) {
        const std::string id = cardID(card);
        // Points into `current`, the list read before the deletions. That is sound because a
        // deleted id does not occur in the target and so is never looked up here.
        const JSON* now = nullptr;
        for (const auto& existing : *current)
            if (cardID(existing) == id) {
                now = &existing;
                break;
            }
        // An equal card is skipped completely, so a step that concerns one card makes no calls for
        // the others.
        if (now && VerlaufJSON::gleich(now, &card)) continue;

        JSON imported = card;
        imported.erase("photoBase64");
        // A card the session lacks arrives with its picture; an existing card's picture is
        // only touched below, and only when it differs.
        const JSON* photo = cardMember(card, "photoBase64");
        const bool hasPhoto = photo && photo->is_string() && !photo->get_ref<const std::string&>().empty();
        if (!now && hasPhoto) imported["photoBase64"] = *photo;
        // `importSpeakers` is given a list, so the single card is wrapped in an array. The import
        // comes first with all members but an existing card's picture; `saveSpeaker` then sets the
        // attributes, including those to be emptied.
        JSON importList = JSON::array();
        importList.push_back(std::move(imported));
        std::string importBytes = VerlaufJSON::daten(importList);
        co_await controller->importSpeakers(std::move(importBytes));
        std::string attributes = VerlaufJSON::daten(savedAttributes(card));
        co_await controller->saveSpeaker(std::move(attributes));

        // A new card already received its picture with the import, and an equal picture needs no
        // write.
        if (!now || VerlaufJSON::gleich(cardMember(*now, "photoBase64"), photo)) continue;
        // Stays empty when the target has no picture, an empty one or one that cannot be decoded;
        // the present picture is then deleted.
        std::optional<std::string> picture;
        if (hasPhoto) picture = base64Decode(photo->get_ref<const std::string&>());
        if (picture)
            co_await controller->setSpeakerPhoto(id, std::move(*picture));
        else
            co_await controller->deleteSpeakerPhoto(id);
    }
}

VerlaufBereich VerlaufBereiche::zugaenge(VerlaufBereich::Lesen lesen, VerlaufBereich::Schreiben schreiben)
{
    // Reader and writer come from the caller, because this area is not served by any of the
    // controller roles that `fuer` uses.
    return VerlaufBereich{"zugaenge",           "Zugänge (OSC, RossTalk, Vuvezivir)",
                          VerlaufTeil{},        std::move(lesen),
                          std::move(schreiben), nullptr};
}

std::vector<VerlaufBereich> VerlaufBereiche::fuer(LiveSessionControllerPtr controller)
{
    return fuer(ControllerRoles::of(controller));
}

std::vector<VerlaufBereich> VerlaufBereiche::fuer(const ControllerRoles& roles)
{
    // Each area's lambdas capture their controller by value, so they do not depend on `roles`
    // after this function returns.
    const auto c = roles.get<LiveSessionController>();
    const auto training = roles.get<TrainingController>();
    const auto outputs = roles.get<InterfaceOutputsController>();
    const auto video = roles.get<VideoSprecherController>();
    const auto presenter = roles.get<ProPresenterController>();
    // The names are the keys in `Verlauf` and are stored in the entries, so they must be unique
    // and match the name given when a change is recorded. Two areas with one name would replace
    // each other in `anschliessen`.
    std::vector<VerlaufBereich> areas;
    areas.push_back(VerlaufBereich{
        "einstellungen", "Einstellungen", VerlaufTeil{einstellungenAusnehmen(), {{"languages", "code"}}},
        [c] { return historyReadSettings(c); }, [c](std::string s) { return historyWriteSettings(c, std::move(s)); },
        &VerlaufBereiche::einstellungenBeschreiben});
    areas.push_back(VerlaufBereich{
        "glossar", "Glossar", glossaryList(), [c] { return historyReadGlossary(c); },
        [c](std::string s) { return historyWriteGlossary(c, std::move(s)); },
        [](const VerlaufAenderung& a) { return listeBeschreiben(a, "Glossar-Eintrag", "Glossar", "term"); }});
    areas.push_back(VerlaufBereich{"hinweise", "Hinweise für heute", VerlaufGanz{}, [c] { return historyReadHints(c); },
                                   [c](std::string s) { return historyWriteHints(c, std::move(s)); }, nullptr});
    // Reads all cards as one document but writes through `sprecherkartenSchreiben`, which turns
    // the target state into calls for single cards.
    areas.push_back(VerlaufBereich{
        "sprecher", "Sprecherkarten", speakerHistoryList(), [c] { return historyReadSpeakers(c); },
        [c](std::string s) { return sprecherkartenSchreiben(c, std::move(s)); },
        [](const VerlaufAenderung& a) { return listeBeschreiben(a, "Sprecherkarte", "Sprecherkarten", "name"); }});
    areas.push_back(VerlaufBereich{"ablauf", "Ablauf", VerlaufGanz{}, [c] { return historyReadAblauf(c); },
                                   [c](std::string s) { return historyWriteAblauf(c, std::move(s)); },
                                   &VerlaufBereiche::ablaufBeschreiben});
    areas.push_back(VerlaufBereich{"training", "Training", trainingList(),
                                   [training] { return historyReadTraining(training); },
                                   [training](std::string s) { return historyWriteTraining(training, std::move(s)); },
                                   &VerlaufBereiche::trainingBeschreiben});
    areas.push_back(VerlaufBereich{
        "zuordnung", "ProPresenter-Zuordnung", VerlaufGanz{}, [presenter] { return historyReadMapping(presenter); },
        [presenter](std::string s) { return historyWriteMapping(presenter, std::move(s)); }, nullptr});
    areas.push_back(VerlaufBereich{"interface", "Ausgang zum Interface", VerlaufTeil{{"deviceName"}},
                                   [outputs] { return historyReadInterface(outputs); },
                                   [outputs](std::string s) { return historyWriteInterface(outputs, std::move(s)); },
                                   nullptr});
    areas.push_back(VerlaufBereich{
        "video", "Sprecher über das Bild", VerlaufTeil{}, [video] { return historyReadVideo(video); },
        [video](std::string s) { return historyWriteVideo(video, std::move(s)); }, &VerlaufBereiche::videoBeschreiben});
    // Registered although it cannot be read, so that its name and title can still be found.
    areas.push_back(VerlaufBereich{"apps", "Verbundene Apps", VerlaufTeil{}, historyReadsNothing(),
                                   historyWritesNothing("Verbundene Apps"), &VerlaufBereiche::appsBeschreiben});
    return areas;
}

} // namespace kelvane
