// eleven-clones.json of any content: a file that does not decode is kept aside whole and the
// ledger starts empty; what was read is written and read back as the same list, so a save
// never turns a readable ledger into one the next start must put aside.

#include "FuzzFolder.hpp"
#include "core/voice/VoiceCloneLedger.hpp"

using namespace kelvane;

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size)
{
    const auto bytes = fuzz::text(data, size);
    const auto file = fuzz::folder() / "eleven-clones.json";
    fuzz::writeInput(file, bytes);
    std::vector<AppVoiceClone> read;
    {
        VoiceCloneLedger ledger(file);
        read = ledger.all();
        if (ledger.keptAside()) {
            fuzz::check(read.empty(), "a ledger kept aside was not started empty");
            fuzz::check(bytes == readFile(*ledger.keptAside()).value_or(""),
                        "the file kept aside is not the file as it was");
        } else if (!read.empty()) {
            // Any change writes the whole list; the same voice again keeps every entry.
            AppVoiceClone again = read.back();
            ledger.add(again);
            fuzz::check(ledger.all() == read, "adding an entry again changed the list");
        }
    }
    if (!read.empty()) {
        VoiceCloneLedger reread(file);
        fuzz::check(!reread.keptAside(), "a written ledger was kept aside at the next start");
        fuzz::check(reread.all() == read, "a written ledger reads back differently");
    }
    fuzz::emptyFolder();
    return 0;
}
