#pragma once

#include <string>
#include <vector>

namespace kelvane::test {

// A self-signed certificate made at test time, so no key or expiring certificate is
// committed. Trust it with HTTPClientOptions::trustedCaPem.
struct TestCertificate {
    std::string certificatePEM;
    std::string privateKeyPEM;

    // EC P-256, valid from an hour ago for a day. `names` become the subject alternative
    // names: entries that parse as IP addresses as IP entries, the others as DNS names.
    static TestCertificate generate(const std::vector<std::string>& names = {"localhost", "127.0.0.1"});
    // generate() with the default names, made once per process.
    static const TestCertificate& loopback();
};

} // namespace kelvane::test
