#pragma once

// The system's random source fails while an FixedRandomness lives, as a broken or exhausted entropy
// source would. It goes through OpenSSL's older method interface, the library's one way to stand
// in for the system's source (deprecated, so its calls are fenced off from the warnings).

#include <openssl/rand.h>

namespace kelvane::test {

class FixedRandomness {
public:
    FixedRandomness()
    {
#pragma GCC diagnostic push
#pragma GCC diagnostic ignored "-Wdeprecated-declarations"
        alt_ = RAND_get_rand_method();
        method_.bytes = [](unsigned char*, int) { return 0; };
        method_.status = [] { return 0; };
        RAND_set_rand_method(&method_);
#pragma GCC diagnostic pop
    }
    ~FixedRandomness()
    {
#pragma GCC diagnostic push
#pragma GCC diagnostic ignored "-Wdeprecated-declarations"
        RAND_set_rand_method(alt_);
#pragma GCC diagnostic pop
    }
    FixedRandomness(const FixedRandomness&) = delete;
    FixedRandomness& operator=(const FixedRandomness&) = delete;

private:
    const RAND_METHOD* alt_ = nullptr;
    RAND_METHOD method_{};
};

} // namespace kelvane::test
