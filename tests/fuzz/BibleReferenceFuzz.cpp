// The Bible reference parser over any text, sermon sentences and file names alike.

#include "FuzzSupport.hpp"
#include "core/bible/BibleReferenceParser.hpp"

using namespace kelvane;

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size)
{
    const auto all = fuzz::text(data, size);
    const auto found = BibleReferenceParser::references(all);
    auto inName = BibleReferenceParser::referencesInFileName(all);
    inName.insert(inName.end(), found.begin(), found.end());
    for (const auto& reference : inName) {
        if (reference.verseStart && reference.verseEnd)
            fuzz::check(*reference.verseEnd >= *reference.verseStart, "a range ends before it starts");
        (void)reference.description();
        (void)reference.osis();
        (void)reference.verses();
    }
    if (BibleReferenceParser::isReferenceOnly(all))
        fuzz::check(found.size() == 1, "a reference-only text holds other than one reference");
    return 0;
}
