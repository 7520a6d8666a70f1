#include "core/http/SystemTrust.hpp"

#include <boost/asio/ssl/context.hpp>
#include <boost/asio/ssl/error.hpp>
#include <boost/system/system_error.hpp>
#include <openssl/err.h>
#include <openssl/ssl.h>
#include <openssl/x509_vfy.h>

namespace kelvane {

namespace {

X509_STORE* readSystemStore()
{
    X509_STORE* store = X509_STORE_new();
    if (store == nullptr || X509_STORE_set_default_paths(store) != 1) {
        X509_STORE_free(store);
        const boost::system::error_code ec(static_cast<int>(::ERR_get_error()), boost::asio::error::get_ssl_category());
        throw boost::system::system_error(ec, "set_default_verify_paths");
    }
    return store;
}

} // namespace

void trustSystemAuthorities(boost::asio::ssl::context& context)
{
    // Kept for the life of the process; a failed read leaves the static unset, so it is retried.
    static X509_STORE* const store = readSystemStore();
    SSL_CTX_set1_cert_store(context.native_handle(), store);
}

} // namespace kelvane
