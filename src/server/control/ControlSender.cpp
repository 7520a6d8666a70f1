/*
 * Reduces a sender to the one text that ControlSettings::allowsSender compares with its entries.
 */
#include "server/control/ControlSender.hpp"

namespace kelvane {

std::optional<std::string> ControlSender::hostText() const
{
    std::string text;
    if (const auto* name = std::get_if<std::string>(&host)) {
        text = *name;
    } else if (const auto* address = std::get_if<boost::asio::ip::address>(&host)) {
        if (address->is_v6() && address->to_v6().is_v4_mapped())
            text = boost::asio::ip::make_address_v4(boost::asio::ip::v4_mapped, address->to_v6()).to_string();
        else
            text = address->to_string();
    } else {
        return std::nullopt;
    }
    // Drops an IPv6 zone index, which depends on the receiving interface.
    if (const auto percent = text.find('%'); percent != std::string::npos) text.erase(percent);
    return text;
}

} // namespace kelvane
