/*
 * Loads the keys provisioned with the installation from a JSON file and keeps them for the life of
 * the process. slots() determines the path and has fromFile() read it on first use; the getters
 * for single keys copy out of that result. A later change to the file or the environment variable
 * therefore shows only after a restart.
 */
#include "core/secrets/EmbeddedKeys.hpp"

#include <cstdlib>
#include <fstream>
#include <iterator>

#include "core/secrets/ServiceKeyText.hpp"
#include "core/secrets/ServiceKeys.hpp"
#include "core/util/JSON.hpp"

namespace kelvane {

namespace {

std::filesystem::path installedKeyFile()
{
    // A variable that is set but empty counts as unset.
    if (const char* file = std::getenv("KELVANELIVE_INSTALL_KEYS"); file && *file) return file;
    std::error_code error;
    const auto exe = std::filesystem::read_symlink("/proc/self/exe", error);
    // The empty path makes fromFile() return empty slots.
    if (error) return {};
    // <prefix>/bin/kelvane-live → <prefix>/etc/kelvane-live/keys.json
    return exe.parent_path().parent_path() / "etc" / "kelvane-live" / "keys.json";
}

} // namespace

EmbeddedKeys::Slots EmbeddedKeys::fromFile(const std::filesystem::path& file)
{
    Slots s;
    if (file.empty()) return s;
    std::error_code error;
    // status() follows symbolic links, so type and permissions are those of the target. A mode of
    // 0640 is refused, 0600 passes.
    const auto status = std::filesystem::status(file, error);
    if (error || !std::filesystem::is_regular_file(status)) return s;
    using std::filesystem::perms;
    // Keys others may read are no secret any more: the file does not count.
    if ((status.permissions() & (perms::group_all | perms::others_all)) != perms::none) return s;
    std::ifstream in(file, std::ios::binary);
    std::string text((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
    const JSON keys = JSON::parse(text, nullptr, false);
    if (!keys.is_object()) return s;
    // A missing or non-string member empties only its own slot; the others still load.
    auto slot = [&](const char* key) -> std::optional<std::string> {
        const JSON* value = json::member(keys, key);
        if (!value || !value->is_string()) return std::nullopt;
        return ServiceKeyText::usable(value->get<std::string>());
    };
    s.claudeKey = slot("claude");
    s.elevenLabsKey = slot("elevenlabs");
    s.tunnelToken = slot("tunnel");
    s.uploadToken = slot("upload");
    return s;
}

const EmbeddedKeys::Slots& EmbeddedKeys::slots()
{
    // Initialisation of a local static runs once even when several threads arrive together.
    static const Slots provisioned = fromFile(installedKeyFile());
    return provisioned;
}

void EmbeddedKeys::copyToKeychainIfMissing() { ServiceKeys::shared().copyToKeychainIfMissing(); }

} // namespace kelvane
