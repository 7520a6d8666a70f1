// speakers.json of any content (a hand edit, a copy from another machine): a file that does
// not decode is kept aside whole and the store starts empty (one of more cards than the store
// reads is kept aside whole and its first cards are read); the cards that were read are
// written and read back unchanged, and no card's photo name leads out of the photo folder.

#include "FuzzFolder.hpp"
#include "core/speakers/SpeakerProfileStore.hpp"

using namespace kelvane;

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size)
{
    const auto bytes = fuzz::text(data, size);
    const auto file = fuzz::folder() / "speakers.json";
    fuzz::writeInput(file, bytes);
    // A file beside the folder that a photo name might reach.
    fuzz::writeInput(fuzz::folder() / "outside.jpg", "x");
    std::vector<SpeakerProfile> cards;
    {
        SpeakerProfileStore store(file);
        cards = store.profiles();
        if (store.keptAside()) {
            fuzz::check(cards.empty() || (store.cardsInFile() && cards.size() == SpeakerProfileStore::cardLimit),
                        "a store kept aside was started with cards it did not read");
            fuzz::check(bytes == readFile(*store.keptAside()).value_or(""),
                        "the file kept aside is not the file as it was");
        }
        for (const auto& card : cards) {
            const auto photo = store.photoFile(card.id);
            if (!photo) continue;
            fuzz::check(photo->parent_path() == *store.photoDirectory(), "a photo name leads out of its folder");
        }
        // A change writes every card.
        if (!cards.empty()) store.setLook(cards.front().id, SpeakerProfileStore::KeepColor{}, std::nullopt);
    }
    if (!cards.empty()) {
        SpeakerProfileStore reread(file);
        fuzz::check(!reread.keptAside(), "written cards were kept aside at the next start");
        fuzz::check(reread.profiles() == cards, "written cards read back differently");
    }
    fuzz::emptyFolder();
    return 0;
}
