/*
 * Keeps secrets in one JSON file without caching them: each call loads the whole file, works on
 * the list of entries and, if a change is due, writes the whole list back. The mutex is held from
 * load to save, so two writers on the same object cannot lose each other's entry. load() separates
 * "no entries" from "could not read", and the writers give up on the latter rather than replace a
 * file whose content they do not know.
 */
#include "core/secrets/FileSecretStore.hpp"

#include <vector>

#include <spdlog/spdlog.h>

#include "core/util/AtomicFile.hpp"
#include "core/util/JSON.hpp"

namespace kelvane {

namespace {

struct Entry {
    std::string service;
    std::string account;
    std::string label;
    std::string secret;
};

// The file's items; empty when it is missing. A file that does not read as ours is moved
// aside (never overwritten) and counts as empty; an unreadable file is an error.
std::optional<std::vector<Entry>> load(const std::filesystem::path& path)
{
    std::optional<std::string> text;
    try {
        // An oversized file or a read error arrives as FileError; a missing file arrives as an
        // empty optional.
        text = readStoreFile(path, storeFileLimit);
    } catch (const FileError& e) {
        spdlog::error("Schlüsseldatei nicht lesbar: {}", e.what());
        return std::nullopt;
    }
    std::vector<Entry> entries;
    if (!text) return entries;
    try {
        // at() and get() throw on a missing member or a wrong type, so a single malformed item
        // sends the whole file aside, not just that item. Only "label" may be absent.
        const JSON json = JSON::parse(*text);
        for (const JSON& item : json.at("items")) {
            entries.push_back(Entry{item.at("service").get<std::string>(), item.at("account").get<std::string>(),
                                    item.value("label", std::string()), item.at("secret").get<std::string>()});
        }
        return entries;
    } catch (const JSON::exception&) {
        try {
            auto aside = keepAside(path, "broken");
            spdlog::warn("Schlüsseldatei unlesbar, beiseitegelegt als {}", aside.filename().string());
        } catch (const FileError& e) {
            // The broken file is still in place. Returning an error instead of an empty list keeps
            // the next save from overwriting it.
            spdlog::error("Schlüsseldatei unlesbar und nicht beiseitezulegen: {}", e.what());
            return std::nullopt;
        }
        return std::vector<Entry>{};
    }
}

bool save(const std::filesystem::path& path, const std::vector<Entry>& entries)
{
    JSON items = JSON::array();
    for (const auto& e : entries)
        items.push_back({{"service", e.service}, {"account", e.account}, {"label", e.label}, {"secret", e.secret}});
    try {
        writeFileAtomically(path, JSON{{"items", items}}.dump(), 0600, 0700);
        return true;
    } catch (const FileError& e) {
        spdlog::error("Schlüsseldatei nicht schreibbar: {}", e.what());
        return false;
    }
}

} // namespace

FileSecretStore::FileSecretStore(std::filesystem::path path) : path_(std::move(path))
{
    // A temp file left by a killed writer holds the secrets in clear.
    removeStaleTemporaries(path_);
}

// Without an account the first entry of the service in file order wins. A load error is reported
// as failed, not notFound, so the caller can tell an unreadable store from an absent key.
SecretLookup FileSecretStore::find(const std::string& service, const std::optional<std::string>& account)
{
    std::lock_guard lock(mutex_);
    auto entries = load(path_);
    if (!entries) return {SecretStatus::failed, std::nullopt};
    for (const auto& e : *entries)
        if (e.service == service && (!account || e.account == *account)) return {SecretStatus::found, e.secret};
    return {SecretStatus::notFound, std::nullopt};
}

bool FileSecretStore::replace(const std::string& service, const std::string& account, const std::string& label,
                              const std::string& secret)
{
    std::lock_guard lock(mutex_);
    auto entries = load(path_);
    if (!entries) return false;
    // Entries of the service go whatever their account, which leaves exactly one afterwards: with
    // (A, x) and (A, y) stored, replacing A under z leaves only (A, z).
    std::erase_if(*entries, [&](const Entry& e) { return e.service == service; });
    entries->push_back(Entry{service, account, label, secret});
    return save(path_, *entries);
}

bool FileSecretStore::removeAll(const std::string& service)
{
    std::lock_guard lock(mutex_);
    auto entries = load(path_);
    if (!entries) return false;
    const auto before = entries->size();
    std::erase_if(*entries, [&](const Entry& e) { return e.service == service; });
    // Nothing matched, so the goal is already met and the file stays untouched.
    if (entries->size() == before) return true;
    return save(path_, *entries);
}

} // namespace kelvane
