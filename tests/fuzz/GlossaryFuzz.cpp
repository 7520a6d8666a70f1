// glossary.json of any content: decoded entries always encode (broken UTF-8 was read as
// U+FFFD), and what is written reads back as the same list.

#include "FuzzSupport.hpp"
#include "core/text/GlossaryStore.hpp"
#include "core/util/JSON.hpp"

using namespace kelvane;

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size)
{
    std::vector<GlossaryEntry> entries;
    try {
        entries = GlossaryStore::decodeEntries(fuzz::text(data, size));
    } catch (const DecodeError&) {
        return 0;
    }
    const std::string written = GlossaryStore::encode(entries);
    fuzz::check(GlossaryStore::decodeEntries(written) == entries, "a written glossary reads back differently");
    fuzz::check(GlossaryStore::normalized(entries) == entries, "decoded entries are not normalised");
    return 0;
}
