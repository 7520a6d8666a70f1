#include "core/http/SystemTrust.hpp"

#include <boost/asio/ssl/context.hpp>
#include <gtest/gtest.h>
#include <openssl/ssl.h>
#include <openssl/x509_vfy.h>

namespace kelvane {
namespace KELVANE_FILE_LOCAL {

namespace ssl = boost::asio::ssl;

// Every client context and every secure WebSocket connection asks for the system's
// authorities; each used to read the whole bundle again.
TEST(SystemTrust, ContextsShareOneStoreReadOnceWithTheSystemsAuthorities)
{
    ssl::context first(ssl::context::tls_client);
    ssl::context second(ssl::context::tls_client);
    trustSystemAuthorities(first);
    trustSystemAuthorities(second);

    X509_STORE* store = SSL_CTX_get_cert_store(first.native_handle());
    EXPECT_EQ(store, SSL_CTX_get_cert_store(second.native_handle()));
    ASSERT_NE(store, nullptr);
    // The Debian bundle (ca-certificates) is read whole, the hashed folder on demand.
    EXPECT_GT(sk_X509_OBJECT_num(X509_STORE_get0_objects(store)), 50);
}

} // namespace KELVANE_FILE_LOCAL
} // namespace kelvane
