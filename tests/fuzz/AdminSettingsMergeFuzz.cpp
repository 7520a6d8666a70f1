// An admin page's settings document of any content merged over the stored settings: the
// three refusals or a record that is stored and shown again as it was merged.

#include "FuzzSupport.hpp"
#include "core/settings/AdminSettings.hpp"
#include "core/settings/SettingsDecoding.hpp"
#include "core/settings/SettingsStore.hpp"
#include "core/util/JSON.hpp"

using namespace kelvane;

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size)
{
    AppSettings settings;
    try {
        AdminSettings::mergeJSON(fuzz::text(data, size), settings, 1.7e9);
    } catch (const DecodeError&) {
        return 0;
    } catch (const AdminSettings::MergeError&) {
        return 0;
    }
    const std::string stored = SettingsStore::encode(settings);
    fuzz::check(SettingsDecoding::overlayDecode(AppSettings(), stored) == settings,
                "merged settings read back differently");

    // The page shows the merged record and sends it back unchanged. A balance that is sent
    // at all counts as newly entered and is stamped with the time, by design.
    AppSettings again = settings;
    AdminSettings::mergeJSON(AdminSettings::data(settings), again, 1.7e9);
    again.claudeBalanceSetAt = settings.claudeBalanceSetAt;
    if (!(again == settings)) {
        std::fprintf(stderr, "merged:\n%s\nafter merging what was shown:\n%s\n", stored.c_str(),
                     SettingsStore::encode(again).c_str());
        fuzz::fail("the shown document changes the settings it shows");
    }
    return 0;
}
