#include <boost/asio/error.hpp>
#include <boost/system/system_error.hpp>
#include <gtest/gtest.h>

#include "core/http/HTTPError.hpp"
#include "core/http/NetworkFailure.hpp"

namespace kelvane {
namespace KELVANE_FILE_LOCAL {

// The server links the HTTP client too. Its error once had the server's error's name, and the
// linker gave both one destructor: the leak check of this program caught the server's errors
// destroyed as the client's.
TEST(HTTPClientError, IsANetworkFailureAndLivesBesideTheServersError)
{
    try {
        throw client::HTTPError(client::HTTPError::Kind::connect, "Keine Verbindung zu pp.local: Connection refused");
    } catch (const std::exception& e) {
        EXPECT_TRUE(isNetworkFailure(e));
        EXPECT_STREQ(e.what(), "Keine Verbindung zu pp.local: Connection refused");
    }
    EXPECT_FALSE(isNetworkFailure(std::runtime_error("Feld fehlt")));
    EXPECT_TRUE(isNetworkFailure(boost::system::system_error(boost::asio::error::connection_refused)));
    EXPECT_FALSE(isNetworkFailure(boost::system::system_error(boost::asio::error::operation_aborted)));
}

} // namespace KELVANE_FILE_LOCAL
} // namespace kelvane
