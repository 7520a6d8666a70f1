/*
 * Names the main window's pages and ties each to the text that stands for it in stored or
 * exchanged data.
 */
#pragma once

#include <array>
#include <string_view>
#include <utility>

#include "core/util/JSON.hpp"

namespace kelvane {

// The pages of the main window.
enum class AppPage { status, live, qr, input, bild, karten, output, verbindungen, konto, log };

// Rows follow the enumerators, so a page's value is also its row: AppPage::qr is 2 and table[2]
// holds "qr". A further page needs a row and a larger array size.
template <> struct json::EnumNames<AppPage> {
    static constexpr std::array<std::pair<AppPage, std::string_view>, 10> table{{
        {AppPage::status, "status"},
        {AppPage::live, "live"},
        {AppPage::qr, "qr"},
        {AppPage::input, "input"},
        {AppPage::bild, "bild"},
        {AppPage::karten, "karten"},
        {AppPage::output, "output"},
        {AppPage::verbindungen, "verbindungen"},
        {AppPage::konto, "konto"},
        {AppPage::log, "log"},
    }};
};

} // namespace kelvane
