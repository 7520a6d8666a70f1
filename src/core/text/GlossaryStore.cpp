#include "core/text/GlossaryStore.hpp"

#include <algorithm>
#include <ctime>
#include <stdexcept>
#include <system_error>
#include <unordered_map>
#include <utility>

#include <spdlog/spdlog.h>

#include "core/text/Text.hpp"
#include "core/util/AppPaths.hpp"
#include "core/util/AtomicFile.hpp"
#include "core/util/JSON.hpp"

namespace kelvane {

namespace fs = std::filesystem;

namespace {

bool isBlankData(std::string_view data) { return data.find_first_not_of(" \t\n\r") == std::string_view::npos; }

// "<name>.unlesbar-<time>", numbered when that name is taken (same form as keepAside).
fs::path asidePath(const fs::path& path)
{
    std::time_t now = std::time(nullptr);
    std::tm tm{};
    ::gmtime_r(&now, &tm);
    char stamp[32];
    std::strftime(stamp, sizeof stamp, "%Y%m%dT%H%M%SZ", &tm);
    const std::string base = path.string() + ".unlesbar-" + stamp;
    fs::path target = base;
    for (int n = 2; fs::exists(target); ++n) target = base + "-" + std::to_string(n);
    return target;
}

bool sameTerm(std::string_view a, std::string_view b) { return text::canonicallyEqual(a, b); }

} // namespace

GlossaryStore::GlossaryStore(fs::path url) : url_(std::move(url)) {}

fs::path GlossaryStore::defaultURL() { return AppPaths::supportDirectory() / "glossary.json"; }

std::vector<GlossaryEntry> GlossaryStore::normalized(std::vector<GlossaryEntry> entries)
{
    std::vector<GlossaryEntry> out;
    out.reserve(entries.size());
    std::unordered_map<std::string, std::size_t> positions;
    for (auto& entry : entries) {
        entry.term = std::string(text::trim(entry.term));
        if (entry.term.empty()) continue;
        auto [it, inserted] = positions.try_emplace(text::nfc(entry.term), out.size());
        if (inserted)
            out.push_back(std::move(entry));
        else
            out[it->second] = std::move(entry);
    }
    return out;
}

std::vector<GlossaryEntry> GlossaryStore::decodeEntries(std::string_view data)
{
    if (isBlankData(data)) return {};
    JSON parsed = text::isValidUTF8(data) ? json::parse(data) : json::parse(text::toValidUTF8(data));
    return normalized(json::decode<std::vector<GlossaryEntry>>(parsed));
}

std::string GlossaryStore::encode(const std::vector<GlossaryEntry>& entries)
{
    try {
        return json::dumpPretty(json::encode(entries));
    } catch (const JSON::type_error& e) {
        throw EncodeError(std::string("Glossar nicht schreibbar: ") + e.what());
    }
}

bool GlossaryStore::readEntries()
{
    removeStaleTemporaries(url_);
    std::optional<std::string> data;
    std::vector<GlossaryEntry> decoded;
    try {
        data = readStoreFile(url_, largeStoreFileLimit);
        if (data) decoded = decodeEntries(*data);
    } catch (const std::exception& e) {
        unreadableOnDisk_ = true;
        spdlog::error("Glossar {} nicht lesbar: {}", url_.string(), e.what());
        throw;
    }
    // Read with replacement characters, so the next save would lose the original bytes
    // without a word: copied aside before that save, as an unreadable file is.
    unreadableOnDisk_ = data && !text::isValidUTF8(*data);
    if (unreadableOnDisk_)
        spdlog::warn("Glossar {} enthält ungültiges UTF-8, gelesen mit Ersatzzeichen; das Original wird vor dem "
                     "nächsten Speichern beiseitegelegt",
                     url_.string());
    entries_ = std::move(decoded);
    return data.has_value();
}

void GlossaryStore::load()
{
    if (!readEntries()) save();
}

void GlossaryStore::copyAsideUnreadable()
{
    if (!unreadableOnDisk_) return;
    std::error_code ec;
    if (!fs::exists(url_, ec)) {
        unreadableOnDisk_ = false;
        return;
    }
    // A folder in the file's place holds nothing of ours to keep; the write fails on it and says so.
    if (fs::is_directory(url_, ec)) return;
    const fs::path target = asidePath(url_);
    if (!fs::copy_file(url_, target, fs::copy_options::none, ec)) {
        // Writing over it now would lose what the user had; the save fails instead.
        spdlog::error("Unlesbares Glossar {} nicht beiseitelegbar: {}", url_.string(), ec.message());
        throw FileError("Unlesbares Glossar nicht beiseitelegbar " + url_.string() + ": " + ec.message());
    }
    spdlog::warn("Unlesbares Glossar vor dem Überschreiben beiseitegelegt als {}", target.string());
    keptAside_ = target;
    unreadableOnDisk_ = false;
}

void GlossaryStore::save()
{
    const std::string contents = encode(entries_);
    checkStoreLimit(url_, contents.size(), largeStoreFileLimit);
    copyAsideUnreadable();
    writeFileAtomically(url_, contents);
}

std::string GlossaryStore::exportJSON() const
{
    try {
        return encode(entries_);
    } catch (const EncodeError& e) {
        spdlog::error("Glossar-Export nicht möglich: {}", e.what());
        return "[]";
    }
}

void GlossaryStore::saveOrRestore(std::vector<GlossaryEntry> before)
{
    try {
        save();
    } catch (...) {
        // What is not on disk is not kept either: the next start would not have it.
        entries_ = std::move(before);
        throw;
    }
}

void GlossaryStore::importJSON(std::string_view data)
{
    auto before = std::exchange(entries_, decodeEntries(data));
    saveOrRestore(std::move(before));
}

void GlossaryStore::replace(std::vector<GlossaryEntry> entries)
{
    auto before = std::exchange(entries_, normalized(std::move(entries)));
    saveOrRestore(std::move(before));
}

void GlossaryStore::upsert(GlossaryEntry entry)
{
    entry.term = std::string(text::trim(entry.term));
    if (entry.term.empty()) throw std::invalid_argument("Der Begriff darf nicht leer sein.");
    auto before = entries_;
    std::erase_if(entries_, [&](const GlossaryEntry& e) { return sameTerm(e.term, entry.term); });
    entries_.push_back(std::move(entry));
    saveOrRestore(std::move(before));
}

void GlossaryStore::remove(std::string_view term)
{
    auto before = entries_;
    std::erase_if(entries_, [&](const GlossaryEntry& e) { return sameTerm(e.term, term); });
    saveOrRestore(std::move(before));
}

} // namespace kelvane
