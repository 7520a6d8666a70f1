#include "core/speakers/SpeakerProfileStore.hpp"

#include <algorithm>
#include <cctype>
#include <system_error>

#include "core/text/Text.hpp"
#include "core/util/AtomicFile.hpp"
#include "core/util/JSONListFile.hpp"
#include "core/util/JSONSlashes.hpp"
#include "core/util/RandomToken.hpp"

namespace kelvane {

namespace fs = std::filesystem;

namespace {

// The cards the store reads, each with its embedding, take about 12 MiB.
constexpr std::size_t cardFileLimit = std::size_t{32} << 20;

} // namespace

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

void SpeakerProfileStore::save()
{
    if (!file_) return;
    std::lock_guard order(saveMutex_);
    std::vector<SpeakerProfile> copy;
    {
        std::lock_guard lock(mutex_);
        copy = items_;
    }
    try {
        writeFileAtomically(*file_, encode(copy));
    } catch (const std::exception&) {
        // The change stays in memory; the next successful save writes it.
    }
}

SpeakerProfile* SpeakerProfileStore::find(std::string_view id)
{
    auto it = std::find_if(items_.begin(), items_.end(), [&](const SpeakerProfile& c) { return c.id == id; });
    return it == items_.end() ? nullptr : &*it;
}

std::vector<std::string> SpeakerProfileStore::takenIDs() const
{
    std::vector<std::string> ids;
    for (const auto& c : items_) ids.push_back(c.id);
    return ids;
}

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

std::string SpeakerProfileStore::makeID(std::string_view name, const std::vector<std::string>& taken)
{
    const std::string folded = text::lower(text::comparisonKey(name, text::CompareOptions::insensitive()));
    std::string id;
    for (char ch : folded) {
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
    if (id.size() > idLimit) id.resize(idLimit);
    auto isTaken = [&](const std::string& candidate) {
        return std::find(taken.begin(), taken.end(), candidate) != taken.end();
    };
    if (!isTaken(id)) return id;
    for (int n = 2;; ++n) {
        std::string candidate = id + "-" + std::to_string(n);
        if (!isTaken(candidate)) return candidate;
    }
}

SpeakerProfile SpeakerProfileStore::upsert(std::optional<std::string> id, std::string_view name,
                                           std::string elevenVoiceID, std::optional<std::string> gender)
{
    const std::string trimmed = trimmedName(name);
    SpeakerProfile result;
    {
        std::lock_guard lock(mutex_);
        SpeakerProfile* card = id ? find(*id) : nullptr;
        if (card) {
            if (!trimmed.empty()) card->name = trimmed;
            card->elevenVoiceID = std::move(elevenVoiceID);
            if (gender == "male" || gender == "female") card->gender = *gender;
            result = *card;
        } else {
            SpeakerProfile fresh;
            fresh.id = makeID(trimmed, takenIDs());
            fresh.name = trimmed.empty() ? "Sprecher " + std::to_string(items_.size() + 1) : trimmed;
            fresh.elevenVoiceID = std::move(elevenVoiceID);
            fresh.gender = gender == "female" ? "female" : "male";
            items_.push_back(fresh);
            result = std::move(fresh);
        }
    }
    save();
    return result;
}

void SpeakerProfileStore::remove(std::string_view id)
{
    std::optional<std::string> photo;
    {
        std::lock_guard lock(mutex_);
        if (auto* card = find(id)) photo = card->photo;
        std::erase_if(items_, [&](const SpeakerProfile& c) { return c.id == id; });
    }
    save();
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

std::optional<std::string> SpeakerProfileStore::setPhoto(std::string_view id, std::string_view jpeg)
{
    auto card = profile(id);
    if (!card) return std::nullopt;
    const std::string fileName = card->id + "-" + text::lower(randomUUID().substr(0, 8)) + ".jpg";
    if (file_) {
        const fs::path folder = *photoDirectory();
        std::error_code ec;
        fs::create_directories(folder, ec);
        if (ec) throw FileError("Ordner für Fotos nicht angelegt: " + ec.message());
        writeFileAtomically(folder / fileName, jpeg);
        if (card->photo && *card->photo != fileName) {
            std::error_code ignored;
            fs::remove(folder / *card->photo, ignored);
        }
    }
    {
        std::lock_guard lock(mutex_);
        if (auto* c = find(id)) c->photo = fileName;
    }
    save();
    return fileName;
}

void SpeakerProfileStore::removePhoto(std::string_view id)
{
    std::optional<std::string> photo;
    {
        std::lock_guard lock(mutex_);
        auto* card = find(id);
        if (!card || !card->photo) return;
        photo = card->photo;
        card->photo.reset();
    }
    if (file_) {
        std::error_code ignored;
        fs::remove(*photoDirectory() / *photo, ignored);
    }
    save();
}

std::vector<std::pair<std::string, bool>> SpeakerProfileStore::importProfiles(const std::vector<SpeakerProfile>& cards)
{
    std::vector<std::pair<std::string, bool>> result;
    {
        std::lock_guard lock(mutex_);
        for (const auto& in : cards) {
            const std::string trimmed = trimmedName(in.name);
            if (auto* card = find(in.id)) {
                if (!trimmed.empty()) card->name = trimmed;
                if (in.gender == "male" || in.gender == "female") card->gender = in.gender;
                if (in.isEnrolled()) {
                    card->embedding = in.embedding;
                    if (in.enrolledAt) card->enrolledAt = in.enrolledAt;
                    if (in.enrolledSeconds) card->enrolledSeconds = in.enrolledSeconds;
                    if (in.enrolledFrom) card->enrolledFrom = in.enrolledFrom;
                }
                if (card->elevenVoiceID.empty()) card->elevenVoiceID = in.elevenVoiceID;
                result.emplace_back(card->id, false);
                continue;
            }
            SpeakerProfile fresh = in;
            const bool usable =
                !in.id.empty() && in.id.size() <= 60 && std::all_of(in.id.begin(), in.id.end(), [](char ch) {
                    const auto c = static_cast<unsigned char>(ch);
                    return c < 0x80 && (std::isalnum(c) || c == '-' || c == '_');
                });
            fresh.id = usable ? in.id : makeID(trimmed, takenIDs());
            fresh.name = trimmed.empty() ? "Sprecher " + std::to_string(items_.size() + 1) : trimmed;
            fresh.gender = in.gender == "female" ? "female" : "male";
            fresh.photo.reset();
            items_.push_back(fresh);
            result.emplace_back(fresh.id, true);
        }
    }
    save();
    return result;
}

void SpeakerProfileStore::setClone(std::string_view id, std::string voiceID, std::optional<double> consentAt)
{
    {
        std::lock_guard lock(mutex_);
        if (auto* card = find(id)) {
            card->elevenVoiceID = std::move(voiceID);
            card->cloneConsentAt = consentAt;
        }
    }
    save();
}

void SpeakerProfileStore::setCloneConsent(std::string_view id, std::optional<double> consentAt)
{
    {
        std::lock_guard lock(mutex_);
        if (auto* card = find(id)) card->cloneConsentAt = consentAt;
    }
    save();
}

void SpeakerProfileStore::setLook(std::string_view id, ColorChange color, std::optional<bool> hidden)
{
    {
        std::lock_guard lock(mutex_);
        if (auto* card = find(id)) {
            if (std::holds_alternative<ClearColor>(color))
                card->color.reset();
            else if (auto* value = std::get_if<std::int64_t>(&color))
                card->color = std::clamp<std::int64_t>(*value, 0, 7);
            if (hidden) {
                if (*hidden)
                    card->hidden = true;
                else
                    card->hidden.reset();
            }
        }
    }
    save();
}

void SpeakerProfileStore::setEmbedding(std::string_view id, std::vector<float> embedding, double seconds,
                                       std::string from, double at)
{
    {
        std::lock_guard lock(mutex_);
        if (auto* card = find(id)) {
            card->embedding = std::move(embedding);
            card->enrolledSeconds = seconds;
            card->enrolledFrom = std::move(from);
            card->enrolledAt = at;
        }
    }
    save();
}

} // namespace kelvane
