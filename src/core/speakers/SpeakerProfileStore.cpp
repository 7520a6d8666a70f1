/*
 * Keeps the speaker cards in memory and, when given a path, in one JSON file with a photo folder
 * beside it. Changes go through one commit routine that works on a copy, writes the file and only
 * then replaces the list in memory. One mutex puts changes in order, the other guards the list for
 * short reads and the final swap. Photos are files of their own: a new one is written before a
 * card names it, an old one deleted after no card change can fail any more.
 */
#include "core/speakers/SpeakerProfileStore.hpp"

#include <algorithm>
#include <cctype>
#include <system_error>
#include <unordered_map>

#include "core/text/Text.hpp"
#include "core/util/AtomicFile.hpp"
#include "core/util/JSON.hpp"
#include "core/util/JSONListFile.hpp"
#include "core/util/JSONSlashes.hpp"
#include "core/util/RandomToken.hpp"

namespace kelvane {

namespace fs = std::filesystem;

namespace {

// The cards the store reads, each with its embedding, take about 12 MiB.
constexpr std::size_t cardFileLimit = std::size_t{32} << 20;

} // namespace

// Without a file the store starts empty and lives in memory alone. The limits on count and size
// given to the load are the same ones `commit` checks before it writes.
SpeakerProfileStore::SpeakerProfileStore(std::optional<fs::path> file) : file_(std::move(file))
{
    if (!file_) return;
    removeStaleTemporaries(*file_);
    auto loaded = loadJSONList<SpeakerProfile>(*file_, cardLimit, cardFileLimit);
    items_ = std::move(loaded.items);
    keptAside_ = std::move(loaded.keptAside);
    cardsInFile_ = loaded.itemsInFile;
}

std::string SpeakerProfileStore::encode(const std::vector<SpeakerProfile>& cards)
{
    JSON list = JSON::array();
    for (const auto& c : cards) list.push_back(JSON(c));
    return json::withEscapedSlashes(json::dumpPretty(list));
}

// Runs `change` on a copy of the cards. `saveMutex_` is held throughout, so two changes cannot
// start from the same state and lose one of them, while `mutex_` is held only to copy and to swap,
// so readers do not wait for the disk. A change must not call `commit` itself: the outer copy was
// taken earlier and would overwrite the inner result.
template <class Change> void SpeakerProfileStore::commit(Change&& change)
{
    std::lock_guard order(saveMutex_);
    std::vector<SpeakerProfile> next;
    {
        std::lock_guard lock(mutex_);
        next = items_;
    }
    change(next);
    // Tested on the result, before anything is written; the exception leaves file and memory as
    // they were.
    if (next.size() > cardLimit)
        throw StoreLimitError("Zu viele Sprecherkarten (" + std::to_string(next.size()) + ", höchstens " +
                              std::to_string(cardLimit) + "); nichts geändert");
    if (file_) {
        const std::string text = encode(next);
        checkStoreLimit(*file_, text.size(), cardFileLimit);
        // The file comes before the memory: if the write throws, readers keep seeing the cards
        // that are still on disk.
        writeFileAtomically(*file_, text);
    }
    std::lock_guard lock(mutex_);
    items_ = std::move(next);
}

// The pointer leads into the vector and is good only until cards are added or removed.
SpeakerProfile* SpeakerProfileStore::find(std::vector<SpeakerProfile>& cards, std::string_view id)
{
    auto it = std::find_if(cards.begin(), cards.end(), [&](const SpeakerProfile& c) { return c.id == id; });
    return it == cards.end() ? nullptr : &*it;
}

std::vector<std::string> SpeakerProfileStore::takenIDs(const std::vector<SpeakerProfile>& cards)
{
    std::vector<std::string> ids;
    for (const auto& c : cards) ids.push_back(c.id);
    return ids;
}

// Returns a copy, so the caller can use it without the lock while changes go on.
std::vector<SpeakerProfile> SpeakerProfileStore::profiles() const
{
    std::lock_guard lock(mutex_);
    return items_;
}

std::vector<SpeakerProfile> SpeakerProfileStore::enrolled() const
{
    std::lock_guard lock(mutex_);
    std::vector<SpeakerProfile> out;
    for (const auto& c : items_)
        if (c.isEnrolled()) out.push_back(c);
    return out;
}

std::optional<SpeakerProfile> SpeakerProfileStore::profile(std::string_view id) const
{
    std::lock_guard lock(mutex_);
    for (const auto& c : items_)
        if (c.id == id) return c;
    return std::nullopt;
}

std::string SpeakerProfileStore::trimmedName(std::string_view name)
{
    return std::string(text::prefixGraphemes(text::trim(name), nameLimit));
}

// Builds a readable id from the name: each run of characters other than ASCII letters and digits
// becomes one hyphen, and hyphens at the ends go. " Anna & Tom " gives "anna-tom".
std::string SpeakerProfileStore::makeID(std::string_view name, const std::vector<std::string>& taken)
{
    const std::string folded = text::lower(text::comparisonKey(name, text::CompareOptions::insensitive()));
    std::string id;
    for (char ch : folded) {
        // `std::isalnum` is undefined for negative values, which bytes beyond ASCII would be as a
        // signed char.
        const auto c = static_cast<unsigned char>(ch);
        const bool keep = c < 0x80 && std::isalnum(c);
        if (keep)
            id.push_back(static_cast<char>(c));
        else if (id.empty() || id.back() != '-')
            id.push_back('-');
    }
    while (!id.empty() && id.front() == '-') id.erase(id.begin());
    while (!id.empty() && id.back() == '-') id.pop_back();
    if (id.empty() || id == "auto" || id == "guest" || id == "gast") id = "sprecher";
    // Cut before the number is added, so an id with a suffix can be longer than `idLimit`. The id
    // is pure ASCII by now, so the cut splits no character.
    if (id.size() > idLimit) id.resize(idLimit);
    auto isTaken = [&](const std::string& candidate) {
        return std::find(taken.begin(), taken.end(), candidate) != taken.end();
    };
    if (!isTaken(id)) return id;
    // The first duplicate of "anna" gets "anna-2", the next "anna-3". The loop ends because the
    // list of taken ids is finite.
    for (int n = 2;; ++n) {
        std::string candidate = id + "-" + std::to_string(n);
        if (!isTaken(candidate)) return candidate;
    }
}

// Changes the card with this id or creates one. An id that is not stored is not adopted: the new
// card gets one made from its name.
SpeakerProfile SpeakerProfileStore::upsert(std::optional<std::string> id, std::string_view name,
                                           std::string elevenVoiceID, std::optional<std::string> gender)
{
    const std::string trimmed = trimmedName(name);
    SpeakerProfile result;
    commit([&](std::vector<SpeakerProfile>& cards) {
        SpeakerProfile* card = id ? find(cards, *id) : nullptr;
        if (card) {
            // An empty name keeps the old one, and a gender other than the two known is ignored.
            // The voice is always replaced, also by an empty one.
            if (!trimmed.empty()) card->name = trimmed;
            card->elevenVoiceID = std::move(elevenVoiceID);
            if (gender == "male" || gender == "female") card->gender = *gender;
            result = *card;
        } else {
            SpeakerProfile fresh;
            fresh.id = makeID(trimmed, takenIDs(cards));
            // With three cards stored, a nameless one becomes "Sprecher 4".
            fresh.name = trimmed.empty() ? "Sprecher " + std::to_string(cards.size() + 1) : trimmed;
            fresh.elevenVoiceID = std::move(elevenVoiceID);
            fresh.gender = gender == "female" ? "female" : "male";
            cards.push_back(fresh);
            result = std::move(fresh);
        }
    });
    return result;
}

void SpeakerProfileStore::remove(std::string_view id)
{
    std::optional<std::string> photo;
    commit([&](std::vector<SpeakerProfile>& cards) {
        if (auto* card = find(cards, id)) photo = card->photo;
        std::erase_if(cards, [&](const SpeakerProfile& c) { return c.id == id; });
    });
    // Deleted only after the commit, so a failed save does not leave a stored card whose photo is
    // gone. A file that cannot be deleted is not reported.
    if (photo && file_) {
        std::error_code ignored;
        fs::remove(*photoDirectory() / *photo, ignored);
    }
}

std::optional<fs::path> SpeakerProfileStore::photoDirectory() const
{
    if (!file_) return std::nullopt;
    return file_->parent_path() / "speaker-photos";
}

std::optional<fs::path> SpeakerProfileStore::photoFile(std::string_view id) const
{
    auto card = profile(id);
    if (!card || !card->photo || !file_) return std::nullopt;
    // A name that would lead out of the folder is no photo of ours.
    if (card->photo->find('/') != std::string::npos || *card->photo == ".." || card->photo->empty())
        return std::nullopt;
    fs::path path = *photoDirectory() / *card->photo;
    std::error_code ec;
    if (!fs::is_regular_file(path, ec)) return std::nullopt;
    return path;
}

// Writes the picture under a name with a random part, so the file a stored card still names is not
// overwritten and the photo address changes with the picture. No card names the new file yet: the
// caller has to commit the name or delete the file. Without a store file nothing is written, but a
// name is still returned.
std::optional<std::string> SpeakerProfileStore::writtenPhoto(const SpeakerProfile& card, std::string_view jpeg) const
{
    const std::string fileName = card.id + "-" + text::lower(randomUUID().substr(0, 8)) + ".jpg";
    if (file_) writeFileAtomically(*photoDirectory() / fileName, jpeg);
    return fileName;
}

void SpeakerProfileStore::removePhotoFiles(const std::vector<std::string>& names) const
{
    if (!file_) return;
    for (const auto& name : names) {
        std::error_code ignored;
        fs::remove(*photoDirectory() / name, ignored);
    }
}

// Works in the order new file, card, old file, so at each step the stored card names a picture
// that has not been deleted here.
std::optional<std::string> SpeakerProfileStore::setPhoto(std::string_view id, std::string_view jpeg)
{
    auto card = profile(id);
    if (!card) return std::nullopt;
    const std::string fileName = *writtenPhoto(*card, jpeg);
    std::optional<std::string> replaced;
    bool known = true;
    try {
        commit([&](std::vector<SpeakerProfile>& cards) {
            auto* c = find(cards, id);
            // The card was looked up before the commit and may have been removed since then; the
            // file just written then belongs to nobody and goes again.
            known = c != nullptr;
            if (!c) return;
            if (c->photo != fileName) replaced = c->photo;
            c->photo = fileName;
        });
    } catch (...) {
        // The stored card still names its former photo, so only the new file has to go.
        removePhotoFiles({fileName});
        throw;
    }
    if (!known) {
        removePhotoFiles({fileName});
        return std::nullopt;
    }
    if (replaced) removePhotoFiles({*replaced});
    return fileName;
}

void SpeakerProfileStore::removePhoto(std::string_view id)
{
    std::optional<std::string> photo;
    {
        // A look first, so that a card without a photo causes no write. The lock ends with the
        // block because `commit` takes the same mutex; the test is repeated in there since the
        // card may change in between.
        std::lock_guard lock(mutex_);
        auto* card = find(items_, id);
        if (!card || !card->photo) return;
    }
    commit([&](std::vector<SpeakerProfile>& cards) {
        auto* card = find(cards, id);
        if (!card || !card->photo) return;
        photo = card->photo;
        card->photo.reset();
    });
    if (photo) removePhotoFiles({*photo});
}

// Merges cards into the store and attaches photos, in one commit. The keys of `photos` are
// positions in `cards`, and `result.cards` gets one entry per input card in the same order, with
// true for a card that was added. If the commit fails, neither cards nor new photo files remain.
SpeakerProfileStore::Imported SpeakerProfileStore::importProfiles(const std::vector<SpeakerProfile>& cards,
                                                                  const std::map<std::size_t, std::string>& photos,
                                                                  const std::function<bool()>& goOn)
{
    Imported result;
    std::vector<std::string> written;
    std::vector<std::string> replaced;
    try {
        commit([&](std::vector<SpeakerProfile>& stored) {
            // Looked up by id: an import of thousands of cards would otherwise compare each
            // with all before it.
            std::unordered_map<std::string, std::size_t> position;
            // Holds positions rather than pointers, which would dangle when `stored` grows.
            for (std::size_t i = 0; i < stored.size(); ++i) position.emplace(stored[i].id, i);
            std::size_t fresh = 0;
            for (const auto& in : cards)
                if (!position.contains(in.id)) ++fresh;
            // Refused before a card is built or a photo written.
            if (stored.size() + fresh > cardLimit)
                throw StoreLimitError("Zu viele Sprecherkarten: " + std::to_string(stored.size()) + " vorhanden und " +
                                      std::to_string(fresh) + " neu, höchstens " + std::to_string(cardLimit) +
                                      "; nichts importiert");
            // Made once the first card needs a new id, then kept up to date.
            std::optional<std::vector<std::string>> taken;
            for (const auto& in : cards) {
                const std::string trimmed = trimmedName(in.name);
                // Also finds cards added earlier in this import, so a second entry with the same
                // usable id updates the first instead of doubling it.
                if (const auto at = position.find(in.id); at != position.end()) {
                    auto* card = &stored[at->second];
                    if (!trimmed.empty()) card->name = trimmed;
                    if (in.gender == "male" || in.gender == "female") card->gender = in.gender;
                    // Voice data is taken over only with a non-empty embedding. Details of the
                    // enrolment that the import lacks keep their stored values.
                    if (in.isEnrolled()) {
                        card->embedding = in.embedding;
                        if (in.enrolledAt) card->enrolledAt = in.enrolledAt;
                        if (in.enrolledSeconds) card->enrolledSeconds = in.enrolledSeconds;
                        if (in.enrolledFrom) card->enrolledFrom = in.enrolledFrom;
                    }
                    // A voice already set here wins over the imported one.
                    if (card->elevenVoiceID.empty()) card->elevenVoiceID = in.elevenVoiceID;
                    result.cards.emplace_back(card->id, false);
                    continue;
                }
                SpeakerProfile fresh = in;
                // The id becomes part of the photo's file name and address, so only ASCII letters,
                // digits, "-" and "_" are accepted, up to 60 of them. Any other id is replaced by
                // one made from the name.
                const bool usable =
                    !in.id.empty() && in.id.size() <= 60 && std::all_of(in.id.begin(), in.id.end(), [](char ch) {
                        const auto c = static_cast<unsigned char>(ch);
                        return c < 0x80 && (std::isalnum(c) || c == '-' || c == '_');
                    });
                if (!usable) {
                    if (!taken) taken = takenIDs(stored);
                    fresh.id = makeID(trimmed, *taken);
                }
                fresh.name = trimmed.empty() ? "Sprecher " + std::to_string(stored.size() + 1) : trimmed;
                fresh.gender = in.gender == "female" ? "female" : "male";
                // A photo name in the import is dropped; a picture arrives only through `photos`.
                fresh.photo.reset();
                position.emplace(fresh.id, stored.size());
                // Keeps the next generated id from repeating this one, as `taken` was copied
                // before the card was added.
                if (taken) taken->push_back(fresh.id);
                stored.push_back(fresh);
                result.cards.emplace_back(fresh.id, true);
            }
            // The photos go into files of their own first; the cards name them in the one write
            // of the store below.
            for (const auto& [index, jpeg] : photos) {
                if (index >= result.cards.size()) continue;
                // Stopping ends the photos, not the import: the cards and the photos written so
                // far are still committed. An empty function means no stopping.
                if (goOn && !goOn()) break;
                // Looked up by id because two input positions may stand for one card. It is found,
                // since each id in `result.cards` is in `stored`.
                auto* card = find(stored, result.cards[index].first);
                std::optional<std::string> name;
                try {
                    name = writtenPhoto(*card, jpeg);
                } catch (const FileError&) {
                    // A photo that cannot be written is listed by its position and the others go
                    // on. Exceptions of another type leave the commit and undo the import.
                    result.photosFailed.push_back(index);
                    continue;
                }
                written.push_back(*name);
                // When two photos go to the same card, the first one written here counts as
                // replaced by the second and is deleted at the end.
                if (card->photo && *card->photo != *name) replaced.push_back(*card->photo);
                card->photo = *name;
                ++result.photos;
            }
        });
    } catch (...) {
        removePhotoFiles(written);
        throw;
    }
    // Only now does the saved list name the new files, so the old ones can go.
    removePhotoFiles(replaced);
    return result;
}

// Voice and consent change in one commit, so the file does not hold a new voice with the consent
// of the former one. No date clears the consent; an unknown id changes no card.
void SpeakerProfileStore::setClone(std::string_view id, std::string voiceID, std::optional<double> consentAt)
{
    commit([&](std::vector<SpeakerProfile>& cards) {
        if (auto* card = find(cards, id)) {
            card->elevenVoiceID = std::move(voiceID);
            card->cloneConsentAt = consentAt;
        }
    });
}

void SpeakerProfileStore::setCloneConsent(std::string_view id, std::optional<double> consentAt)
{
    commit([&](std::vector<SpeakerProfile>& cards) {
        if (auto* card = find(cards, id)) card->cloneConsentAt = consentAt;
    });
}

// Colour and visibility change independently. A colour is clamped, so 9 becomes 7 and -1 becomes
// 0; a `ColorChange` that holds neither a number nor `ClearColor` leaves it alone.
void SpeakerProfileStore::setLook(std::string_view id, ColorChange color, std::optional<bool> hidden)
{
    commit([&](std::vector<SpeakerProfile>& cards) {
        if (auto* card = find(cards, id)) {
            if (std::holds_alternative<ClearColor>(color))
                card->color.reset();
            else if (auto* value = std::get_if<std::int64_t>(&color))
                card->color = std::clamp<std::int64_t>(*value, 0, 7);
            // No value keeps the flag. False removes the field instead of storing it, so a visible
            // card carries no "hidden" in the file.
            if (hidden) {
                if (*hidden)
                    card->hidden = true;
                else
                    card->hidden.reset();
            }
        }
    });
}

// Replaces the embedding together with its length, source and date, so they describe the same
// recording. An empty embedding makes the card count as not enrolled, see `isEnrolled`.
void SpeakerProfileStore::setEmbedding(std::string_view id, std::vector<float> embedding, double seconds,
                                       std::string from, double at)
{
    commit([&](std::vector<SpeakerProfile>& cards) {
        if (auto* card = find(cards, id)) {
            card->embedding = std::move(embedding);
            card->enrolledSeconds = seconds;
            card->enrolledFrom = std::move(from);
            card->enrolledAt = at;
        }
    });
}

} // namespace kelvane
