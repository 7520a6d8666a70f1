#include "core/voice/VoiceCloneLedger.hpp"

#include <algorithm>
#include <filesystem>
#include <limits>

#include "core/util/AtomicFile.hpp"
#include "core/util/ISOTime.hpp"
#include "core/util/JSON.hpp"
#include "core/util/JSONListFile.hpp"
#include "core/util/JSONSlashes.hpp"

namespace kelvane {

namespace {

double ledgerDate(const JSON& j, std::string_view key)
{
    auto at = isotime::parse(json::require<std::string>(j, key));
    if (!at) throw DecodeError(std::string(key), "expected an ISO 8601 date");
    return *at;
}

} // namespace

void to_json(JSON& j, const AppVoiceClone& v)
{
    j = JSON{{"voiceID", v.voiceID},
             {"cardID", v.cardID},
             {"name", v.name},
             {"createdAt", isotime::format(v.createdAt)},
             {"consentAt", isotime::format(v.consentAt)},
             {"sampleSeconds", v.sampleSeconds}};
}

void from_json(const JSON& j, AppVoiceClone& v)
{
    if (!j.is_object()) throw DecodeError("", "expected an object");
    AppVoiceClone c;
    c.voiceID = json::require<std::string>(j, "voiceID");
    c.cardID = json::require<std::string>(j, "cardID");
    c.name = json::require<std::string>(j, "name");
    c.createdAt = ledgerDate(j, "createdAt");
    c.consentAt = ledgerDate(j, "consentAt");
    c.sampleSeconds = json::require<double>(j, "sampleSeconds");
    v = std::move(c);
}

VoiceCloneLedger::VoiceCloneLedger(std::optional<std::filesystem::path> file,
                                   std::function<void(const std::string&)> onSaveError)
    : file_(std::move(file)), onSaveError_(std::move(onSaveError))
{
    if (!file_) return;
    removeStaleTemporaries(*file_);
    // Something other than a file in its place is no broken list: it stays where it is, and
    // every save reports that it cannot be written.
    std::error_code ec;
    if (std::filesystem::exists(*file_, ec) && !std::filesystem::is_regular_file(*file_, ec)) {
        notAFile_ = true;
        return;
    }
    // A broken list is the only record of which voices may be deleted: kept for a person to
    // look at.
    auto loaded = loadJSONList<AppVoiceClone>(*file_, std::numeric_limits<std::size_t>::max(), storeFileLimit);
    items_ = std::move(loaded.items);
    keptAside_ = std::move(loaded.keptAside);
}

std::vector<AppVoiceClone> VoiceCloneLedger::all() const
{
    std::lock_guard lock(mutex_);
    return items_;
}

std::vector<AppVoiceClone> VoiceCloneLedger::clones(std::string_view cardID) const
{
    std::lock_guard lock(mutex_);
    std::vector<AppVoiceClone> out;
    for (const auto& c : items_)
        if (c.cardID == cardID) out.push_back(c);
    return out;
}

bool VoiceCloneLedger::contains(std::string_view voiceID) const { return entry(voiceID).has_value(); }

std::optional<AppVoiceClone> VoiceCloneLedger::entry(std::string_view voiceID) const
{
    std::lock_guard lock(mutex_);
    for (const auto& c : items_)
        if (c.voiceID == voiceID) return c;
    return std::nullopt;
}

void VoiceCloneLedger::add(AppVoiceClone clone)
{
    change([&](std::vector<AppVoiceClone>& items) {
        std::erase_if(items, [&](const AppVoiceClone& c) { return c.voiceID == clone.voiceID; });
        items.push_back(std::move(clone));
    });
}

void VoiceCloneLedger::remove(std::string_view voiceID)
{
    change([&](std::vector<AppVoiceClone>& items) {
        std::erase_if(items, [&](const AppVoiceClone& c) { return c.voiceID == voiceID; });
    });
}

void VoiceCloneLedger::change(const std::function<void(std::vector<AppVoiceClone>&)>& edit)
{
    std::lock_guard order(saveMutex_);
    std::vector<AppVoiceClone> next = all();
    edit(next);
    if (file_) {
        try {
            JSON list = JSON::array();
            for (const auto& c : next) list.push_back(JSON(c));
            writeFileAtomically(*file_, json::withEscapedSlashes(json::dumpPretty(list)));
        } catch (const std::exception& e) {
            if (onSaveError_) onSaveError_(e.what());
            throw;
        }
    }
    std::lock_guard lock(mutex_);
    items_ = std::move(next);
}

} // namespace kelvane
