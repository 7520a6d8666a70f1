#pragma once

// All speaker cards in "speakers.json" (pretty-printed, sorted keys, slashes escaped, ISO 8601
// dates), their photos as JPEG files in "speaker-photos" beside it. Every change is written at
// once, atomically. A file that cannot be decoded holds enrolments that cannot be made again
// without the speaker: it is moved aside ("speakers.json.broken-<time>") before anything is
// written over it, and the store starts empty.
//
// A change is written before it is taken: each works on a copy of the cards, which becomes the
// store's once the file holds it. A write that fails throws WriteError and changes nothing; a
// change that would pass the bounds the store reads at its next start (cardLimit cards, the
// file's 32 MiB) throws StoreLimitError before anything is written.
//
// Thread safety: every operation may be called from any thread. `mutex_` guards items_ and is
// held only for a copy or the swap of a written change; `saveMutex_` is held for a whole change,
// copy to swap, so changes neither overtake nor lose each other.

#include <filesystem>
#include <functional>
#include <map>
#include <mutex>
#include <optional>
#include <string>
#include <string_view>
#include <utility>
#include <variant>
#include <vector>

#include "core/speakers/SpeakerProfile.hpp"

namespace kelvane {

class SpeakerProfileStore {
public:
    static constexpr std::size_t nameLimit = 60;
    static constexpr std::size_t idLimit = 30;
    // Far more cards than any church has speakers; beyond it every route that lists the cards
    // would copy and encode all of them (700 000 cards in 48 MiB took over 10 s a request).
    static constexpr std::size_t cardLimit = 2000;

    // Leave, clear, or set to a value (clamped to 0...7).
    struct KeepColor {};
    struct ClearColor {};
    using ColorChange = std::variant<KeepColor, ClearColor, std::int64_t>;

    explicit SpeakerProfileStore(std::optional<std::filesystem::path> file);

    // Where an undecodable file, or one of more than cardLimit cards, was moved at creation;
    // none when nothing was moved.
    const std::optional<std::filesystem::path>& keptAside() const { return keptAside_; }
    // The number of cards in a file of more than cardLimit, of which the first cardLimit were read.
    const std::optional<std::size_t>& cardsInFile() const { return cardsInFile_; }

    std::vector<SpeakerProfile> profiles() const;
    std::vector<SpeakerProfile> enrolled() const;
    std::optional<SpeakerProfile> profile(std::string_view id) const;

    SpeakerProfile upsert(std::optional<std::string> id, std::string_view name, std::string elevenVoiceID,
                          std::optional<std::string> gender);
    void remove(std::string_view id);
    std::optional<std::filesystem::path> photoDirectory() const;
    std::optional<std::filesystem::path> photoFile(std::string_view id) const;
    // The new file name; none when no card has the id. Throws FileError when the folder or
    // the file cannot be written (the card keeps its old photo).
    std::optional<std::string> setPhoto(std::string_view id, std::string_view jpeg);
    void removePhoto(std::string_view id);
    struct Imported {
        // (id, added) per imported card, in their order.
        std::vector<std::pair<std::string, bool>> cards;
        std::size_t photos = 0;
        // Positions in `cards` whose photo could not be written.
        std::vector<std::size_t> photosFailed;
    };
    // The cards and the photos (JPEG by position in `cards`) in one write of the store; a photo
    // file that cannot be written leaves its card without it. `goOn`, asked before each photo,
    // ends the photos early (a stopping program): the cards are still written.
    Imported importProfiles(const std::vector<SpeakerProfile>& cards,
                            const std::map<std::size_t, std::string>& photos = {},
                            const std::function<bool()>& goOn = {});
    void setClone(std::string_view id, std::string voiceID, std::optional<double> consentAt);
    void setCloneConsent(std::string_view id, std::optional<double> consentAt);
    void setLook(std::string_view id, ColorChange color, std::optional<bool> hidden);
    void setEmbedding(std::string_view id, std::vector<float> embedding, double seconds, std::string from, double at);

    // Case- and diacritic-folded, non-alphanumerics as single hyphens, at most 30 characters,
    // "sprecher" for empty and reserved names, "-2", "-3" ... when taken.
    static std::string makeID(std::string_view name, const std::vector<std::string>& taken);
    // Trimmed of white space, at most 60 characters.
    static std::string trimmedName(std::string_view name);
    // The file's text for these cards.
    static std::string encode(const std::vector<SpeakerProfile>& cards);

private:
    // Applies `change` to a copy of the cards, writes it and takes it (see above).
    template <class Change> void commit(Change&& change);
    static SpeakerProfile* find(std::vector<SpeakerProfile>& cards, std::string_view id);
    static std::vector<std::string> takenIDs(const std::vector<SpeakerProfile>& cards);
    // Writes a photo file of a new name for the card; its name.
    std::optional<std::string> writtenPhoto(const SpeakerProfile& card, std::string_view jpeg) const;
    void removePhotoFiles(const std::vector<std::string>& names) const;

    const std::optional<std::filesystem::path> file_;
    std::optional<std::filesystem::path> keptAside_;
    std::optional<std::size_t> cardsInFile_;
    mutable std::mutex mutex_;
    std::mutex saveMutex_;
    // Guarded by mutex_.
    std::vector<SpeakerProfile> items_;
};

} // namespace kelvane
