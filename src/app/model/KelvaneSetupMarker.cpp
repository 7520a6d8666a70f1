#include "app/model/KelvaneSetupMarker.hpp"

#include "app/base/AppShell.hpp"

namespace kelvane {

bool KelvaneSetupMarker::atStartShow(bool needed, const std::vector<std::string>& arguments, UserDefaults& defaults)
{
    if (commandLineHas(arguments, "--ohne-einrichtung")) return false;
    if (commandLineHas(arguments, "--einrichtung")) return true;
    if (defaults.boolValue(doneKey).value_or(false)) return false;
    if (needed) return true;
    defaults.set(doneKey, true);
    return false;
}

} // namespace kelvane
