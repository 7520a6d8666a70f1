#pragma once

#include <array>
#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <utility>

namespace kelvane {

// Monthly prices of the cloud-voice subscription tiers and the dollar price of one credit
// derived from them. Immutable; readable from any thread.
struct ElevenPricing {
    ElevenPricing() = delete;

    // Tier key and US dollars per month. All prices are whole dollars.
    static constexpr std::array<std::pair<std::string_view, double>, 6> monatspreis{{
        {"free", 0},
        {"starter", 6},
        {"creator", 22},
        {"pro", 99},
        {"scale", 330},
        {"business", 1320},
    }};
    // Date of the price list.
    static constexpr std::string_view pricesAsOf = "24.11.2026";
    // Assumed dollars per credit when no tier price applies.
    static constexpr double standardUSDJeCredit = 0.00008;

    // The tier key the lower-cased name begins with, longest key first ("Creator_Annual" ->
    // "creator", "professional" -> "pro"); nullopt when none matches.
    static std::optional<std::string_view> tierKey(std::string_view name);
    // The tier key with its first character upper-cased; without a matching key the name
    // itself with its first character upper-cased.
    static std::string tierName(std::string_view name);
    // Monthly price divided by the limit; nullopt without a tier or a positive limit.
    static std::optional<double> usdJeCredit(std::string_view tier, std::optional<std::int64_t> limit);
    // German text naming the basis of the credit price: "Creator: 22 $ / 100.000 Credits", or
    // "Annahme 8e-05 $ je Credit" without a tier price.
    static std::string source(std::string_view tier, std::optional<std::int64_t> limit);
    // A whole number as the de_DE decimal formatter writes it: 97500 -> "97.500".
    static std::string ganzzahl(std::int64_t value);
};

} // namespace kelvane
