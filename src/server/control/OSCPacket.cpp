#include "server/control/OSCPacket.hpp"

#include <iterator>

namespace kelvane {

OSCPacket::View OSCPacket::operator[](std::size_t index) const
{
    const Entry& e = messages_[index];
    return {std::string_view(bytes_).substr(e.address, e.addressSize),
            std::span<const ControlArgument>(arguments_.data() + e.firstArgument, e.arguments)};
}

OSCMessage OSCPacket::message(std::size_t index) const
{
    const View v = (*this)[index];
    return OSCMessage{std::string(v.address), std::vector<ControlArgument>(v.arguments.begin(), v.arguments.end())};
}

OSCMessage OSCPacket::take(std::size_t index)
{
    const Entry& e = messages_[index];
    const auto first = arguments_.begin() + static_cast<std::ptrdiff_t>(e.firstArgument);
    return OSCMessage{
        bytes_.substr(e.address, e.addressSize),
        std::vector<ControlArgument>(std::make_move_iterator(first),
                                     std::make_move_iterator(first + static_cast<std::ptrdiff_t>(e.arguments)))};
}

std::vector<OSCMessage> OSCPacket::messages() &&
{
    std::vector<OSCMessage> out;
    out.reserve(messages_.size());
    for (std::size_t i = 0; i < messages_.size(); ++i) out.push_back(take(i));
    return out;
}

} // namespace kelvane
