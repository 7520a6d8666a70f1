// settings.json as any earlier version, a hand edit or an admin export may have left it:
// decoded over the defaults and migrated, then written and read again unchanged.

#include "FuzzSupport.hpp"
#include "core/settings/AdminSettings.hpp"
#include "core/settings/SettingsDecoding.hpp"
#include "core/settings/SettingsError.hpp"
#include "core/settings/SettingsStore.hpp"
#include "core/util/JSON.hpp"

using namespace kelvane;

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size)
{
    const auto bytes = fuzz::text(data, size);
    AppSettings loaded;
    try {
        loaded = SettingsDecoding::overlayDecode(AppSettings(), bytes);
        SettingsDecoding::migrate(loaded, bytes);
    } catch (const DecodeError&) {
        return 0;
    } catch (const SettingsError&) {
        return 0;
    }

    const std::string written = SettingsStore::encode(loaded);
    AppSettings again = SettingsDecoding::overlayDecode(AppSettings(), written);
    fuzz::check(again == loaded, "written settings read back differently");
    SettingsDecoding::migrate(again, written);
    fuzz::check(again == loaded, "written settings migrated again");

    const JSON shown = JSON::parse(AdminSettings::data(loaded), nullptr, false);
    fuzz::check(shown.is_object() && !shown.empty(), "the admin document of loaded settings is empty");
    return 0;
}
