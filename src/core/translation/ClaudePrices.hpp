#pragma once

#include <map>
#include <string>
#include <string_view>

#include "core/records/TokenUsage.hpp"

namespace kelvane {

// What the model families cost, in US dollars per million tokens.
struct ClaudePrices {
    struct Price {
        double input = 0;
        double output = 0;
        double cacheRead = 0;
        double cacheWrite = 0;
        bool operator==(const Price&) const = default;
    };

    static const std::map<std::string, Price, std::less<>>& table();

    // Every identifier has a price: an exact entry, else the family named in it (haiku, opus),
    // else sonnet.
    static Price price(std::string_view model);
    static double cost(std::string_view model, const TokenUsage& usage);
    static double cost(const Price& price, const TokenUsage& usage);

    ClaudePrices() = delete;
};

} // namespace kelvane
