#include "core/http/NetworkFailure.hpp"

#include <boost/asio/error.hpp>
#include <boost/system/system_error.hpp>

#include "core/http/HTTPError.hpp"

namespace kelvane {

bool isNetworkFailure(const std::exception& error)
{
    // Every client::HTTPError of the client means the transfer itself failed; an HTTP status is not
    // one of them.
    if (dynamic_cast<const client::HTTPError*>(&error)) return true;
    if (const auto* system = dynamic_cast<const boost::system::system_error*>(&error))
        return system->code() != boost::asio::error::operation_aborted;
    return false;
}

} // namespace kelvane
