#include "core/util/Edition.hpp"

#include <cstdlib>

namespace kelvane::edition {

bool decideKanzelfunk(std::optional<std::string_view> kfEdition, std::optional<std::string_view> bundleID)
{
    if (kfEdition && *kfEdition == "1") return true;
    return bundleID && *bundleID == kanzelfunkBundleID;
}

bool isKanzelfunk()
{
    static const bool flag = [] {
        const char* value = std::getenv("KF_PRODUKT");
        return decideKanzelfunk(value ? std::optional<std::string_view>(value) : std::nullopt, std::nullopt);
    }();
    return flag;
}

} // namespace kelvane::edition
