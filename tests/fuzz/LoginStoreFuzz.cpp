// admin-sessions.json of any content: never a failure, and what is written reads back.

#include "FuzzSupport.hpp"
#include "server/LoginStore.hpp"

using namespace kelvane;

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size)
{
    const auto roles = LoginStore::decode(fuzz::text(data, size));
    fuzz::check(LoginStore::decode(LoginStore::encode(roles)) == roles, "written sessions read back differently");
    return 0;
}
