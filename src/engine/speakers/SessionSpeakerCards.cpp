// Speaker cards carried between installations: the export of every card with its fingerprint
// and photo, the import of such a file, and the cards supplied with the program, offered once
// each (their ids go into "speakers-bundled.json", so a card the user deleted stays deleted).

#include <algorithm>
#include <set>

#include "core/control/ControllerError.hpp"
#include "core/settings/AppSettings.hpp"
#include "core/speakers/SpeakerProfileStore.hpp"
#include "core/util/AtomicFile.hpp"
#include "core/util/Base64.hpp"
#include "core/util/BundledResources.hpp"
#include "core/util/JSON.hpp"
#include "core/util/OffThread.hpp"
#include "core/util/StrandEntry.hpp"
#include "engine/speakers/SessionSpeakers.hpp"
#include "speakers/LogMelSpeakerModel.hpp"

namespace kelvane {

namespace fs = std::filesystem;

namespace {

constexpr std::size_t cardFingerprintLength = 256;

// The exchange format's fingerprints have 256 values; this program's recogniser makes them of
// its model's length, and a card enrolled here must carry to another installation of it.
bool importableFingerprint(std::size_t values)
{
    return values == cardFingerprintLength || values == LogMelSpeakerModel::dimension;
}

std::string cardExchangeText(const JSON& value, const char* fallback)
{
    try {
        return json::dump(value);
    } catch (const std::exception&) {
        return fallback;
    }
}

bool isCardExchangeChar(char c)
{
    return (c >= 'A' && c <= 'Z') || (c >= 'a' && c <= 'z') || (c >= '0' && c <= '9') || c == '+' || c == '/' ||
           c == '=';
}

// Bare Base64 or a data URL; characters outside the alphabet (line breaks, blanks) are skipped.
std::optional<std::string> importedPhotoBytes(std::string text)
{
    if (const auto at = text.find("base64,"); at != std::string::npos) text.erase(0, at + 7);
    std::string clean;
    clean.reserve(text.size());
    for (const char c : text)
        if (isCardExchangeChar(c)) clean += c;
    auto bytes = base64Decode(clean);
    if (!bytes || bytes->empty()) return std::nullopt;
    return bytes;
}

bool isArrayOfObjects(const JSON& value)
{
    return value.is_array() && std::all_of(value.begin(), value.end(), [](const JSON& e) { return e.is_object(); });
}

std::vector<std::string> markedSupplied(const fs::path& file)
{
    std::vector<std::string> ids;
    const auto text = readFile(file);
    if (!text) return ids;
    const JSON parsed = JSON::parse(*text, nullptr, false);
    if (!parsed.is_array()) return ids;
    for (const auto& e : parsed)
        if (e.is_string()) ids.push_back(e.get<std::string>());
    return ids;
}

} // namespace

std::optional<JSON> SessionSpeakers::cardExportRow(const SpeakerProfile& card)
{
    JSON row;
    try {
        to_json(row, card);
    } catch (const std::exception&) {
        return std::nullopt;
    }
    if (!row.is_object()) return std::nullopt;
    // A file name means nothing on another installation; the photo travels as its bytes.
    row.erase("photo");
    if (const auto file = host_.cards()->photoFile(card.id))
        if (const auto bytes = readFile(*file)) row["photoBase64"] = base64Encode(*bytes);
    return row;
}

SessionSpeakers::Task<SessionSpeakers::Bytes> SessionSpeakers::speakerCardsJSON()
{
    KELVANE_ENTER_STRAND(setup_.executor, speakerCardsJSON());
    JSON cards = JSON::array();
    for (const auto& card : host_.cards()->profiles())
        if (auto row = cardExportRow(card)) cards.push_back(std::move(*row));
    co_return cardExchangeText(cards, "[]");
}

namespace {

struct DecodedCards {
    std::vector<SpeakerProfile> cards;
    // Photo bytes as the file carried them, by position.
    std::map<std::size_t, std::string> photos;
};

DecodedCards decodedCards(const std::string& body)
{
    JSON document = JSON::parse(body, nullptr, false);
    JSON list;
    if (isArrayOfObjects(document))
        list = std::move(document);
    else if (const JSON* profiles = document.is_object() ? json::member(document, "profiles") : nullptr;
             profiles && isArrayOfObjects(*profiles))
        list = *profiles;
    else
        throw ControllerError::badRequest("Importdatei: Liste von Sprecherkarten nötig");
    DecodedCards decoded;
    for (std::size_t position = 0; position < list.size(); ++position) {
        JSON& element = list[position];
        if (const JSON* photo = json::member(element, "photoBase64"); photo && photo->is_string())
            if (auto bytes = importedPhotoBytes(photo->get<std::string>()))
                decoded.photos[position] = std::move(*bytes);
        element.erase("photoBase64");
        element.erase("photo");
        SpeakerProfile card;
        try {
            from_json(element, card);
        } catch (const std::exception&) {
            throw ControllerError::badRequest("Importdatei: Eintrag " + std::to_string(position + 1) +
                                              " ist keine Sprecherkarte (id und name nötig)");
        }
        if (card.embedding && !card.embedding->empty() && !importableFingerprint(card.embedding->size()))
            throw ControllerError::badRequest("„" + card.name + "“: Fingerabdruck hat " +
                                              std::to_string(card.embedding->size()) + " statt 256 Werte");
        decoded.cards.push_back(std::move(card));
    }
    if (decoded.cards.empty()) throw ControllerError::badRequest("Importdatei ist leer");
    return decoded;
}

struct ImportOutcome {
    SpeakerProfileStore::Imported imported;
    // The names of the cards whose photo was no picture or could not be written.
    std::vector<std::string> photoFailed;
};

} // namespace

SessionSpeakers::Task<SessionSpeakers::Bytes> SessionSpeakers::importSpeakers(Bytes body)
{
    KELVANE_ENTER_STRAND(setup_.executor, importSpeakers(std::move(body)));
    // Decoding thousands of cards, making their photos small and writing the store take seconds:
    // off the strand, so the status and a stop are answered meanwhile. The store orders its own
    // changes; a stop ends the photos early.
    auto step = [store = host_.cards(), goOn = setup_.importsGoOn, body = std::move(body)] {
        DecodedCards decoded = decodedCards(body);
        std::map<std::size_t, std::string> jpegs;
        std::vector<std::size_t> unreadable;
        for (auto& [position, image] : decoded.photos) {
            if (!goOn->load()) break;
            if (auto jpeg = preparedSpeakerPhoto(image))
                jpegs.emplace(position, std::move(*jpeg));
            else
                unreadable.push_back(position);
        }
        decoded.photos.clear();
        ImportOutcome outcome;
        outcome.imported = store->importProfiles(decoded.cards, jpegs, [goOn] { return goOn->load(); });
        auto failed = std::move(unreadable);
        failed.insert(failed.end(), outcome.imported.photosFailed.begin(), outcome.imported.photosFailed.end());
        std::sort(failed.begin(), failed.end());
        for (const auto position : failed) outcome.photoFailed.push_back(decoded.cards[position].name);
        return std::optional<ImportOutcome>(std::move(outcome));
    };
    const std::optional<ImportOutcome> outcome = co_await offThread(std::move(step));
    const auto& pairs = outcome->imported.cards;
    const auto added =
        static_cast<std::int64_t>(std::count_if(pairs.begin(), pairs.end(), [](const auto& p) { return p.second; }));
    const auto stored = static_cast<std::int64_t>(outcome->imported.photos);
    JSON failed = JSON::array();
    for (const auto& name : outcome->photoFailed) failed.push_back(name);
    const auto updated = static_cast<std::int64_t>(pairs.size()) - added;
    host_.note(LogLevel::info, "Sprecherkarten importiert: " + std::to_string(added) + " neu, " +
                                   std::to_string(updated) + " aktualisiert, " + std::to_string(stored) + " Fotos");
    if (!outcome->photoFailed.empty()) {
        std::string names;
        for (const auto& name : outcome->photoFailed) names += (names.empty() ? "" : ", ") + name;
        host_.note(LogLevel::warning, "Foto nicht lesbar: " + names);
    }
    const auto store = host_.cards();
    host_.updateVoiceContext("Import", std::nullopt);
    if (host_.settings().speakerDetection && !store->enrolled().empty()) host_.loadRecognitionModel();

    JSON answer = JSON::parse(speakersDocument(), nullptr, false);
    if (!answer.is_object()) answer = JSON::object();
    answer["imported"] = JSON{{"added", added}, {"updated", updated}, {"photos", stored}, {"photoFailed", failed}};
    co_return cardExchangeText(answer, "{}");
}

SessionSpeakers::Task<void> SessionSpeakers::installBundledSpeakers()
{
    std::optional<fs::path> source = setup_.bundledURL;
    // Installed beside the glossary and the bibles, or in the source tree a build runs from.
    if (!source) source = BundledResources::url("sprecher/Sprecherkarten.json");
    if (!source) co_return;
    const auto text = readFile(*source);
    if (!text) co_return;
    const JSON supplied = JSON::parse(*text, nullptr, false);
    if (!isArrayOfObjects(supplied)) co_return;

    const fs::path marker = setup_.settingsURL.parent_path() / "speakers-bundled.json";
    std::vector<std::string> marked = markedSupplied(marker);
    const std::set<std::string> offered(marked.begin(), marked.end());
    std::set<std::string> existing;
    for (const auto& card : host_.cards()->profiles()) existing.insert(card.id);

    std::set<std::string> suppliedIDs;
    JSON selection = JSON::array();
    for (const auto& element : supplied) {
        const JSON* id = json::member(element, "id");
        if (!id || !id->is_string()) continue;
        const std::string value = id->get<std::string>();
        suppliedIDs.insert(value);
        if (!offered.contains(value) && !existing.contains(value)) selection.push_back(element);
    }
    if (!selection.empty()) {
        std::optional<std::string> refused;
        try {
            co_await importSpeakers(json::dump(selection));
        } catch (const ControllerError&) {
            refused = "Mitgelieferte Sprecherkarten nicht lesbar";
        } catch (const FileError& e) {
            refused = std::string("Mitgelieferte Sprecherkarten nicht angelegt: ") + e.what();
        }
        if (refused) {
            // The marker stays as it was: the next start tries again.
            host_.note(LogLevel::warning, *refused);
            co_return;
        }
        host_.note(LogLevel::info, "Mitgelieferte Sprecherkarten angelegt: " + std::to_string(selection.size()));
    }
    std::set<std::string> all(offered.begin(), offered.end());
    all.insert(suppliedIDs.begin(), suppliedIDs.end());
    JSON ids = JSON::array();
    for (const auto& id : all) ids.push_back(id);
    try {
        writeFileAtomically(marker, json::dump(ids));
    } catch (const std::exception&) {
        // Without the marker the next start offers the same cards; the ids already taken stop them.
    }
}

} // namespace kelvane
