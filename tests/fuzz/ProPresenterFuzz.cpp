// The ProPresenter link's JSON of any content; the first byte of the input chooses the reader,
// the rest is its text:
//   0 propresenter-mapping.json as the store opens it, and the same text as an import
//   1 propresenter-context.json (the slides of the day)
//   2 the link's status record
// A mapping file that does not decode is kept aside whole and only a DecodeError comes out of
// it; a context that does not decode is only a DecodeError (the program builds a new one).
// What was read is written and read back as the same value.

#include <cmath>

#include "FuzzFolder.hpp"
#include "core/propresenter/PlaylistMapping.hpp"
#include "core/propresenter/SlideContext.hpp"
#include "core/records/ProPresenterStatus.hpp"
#include "core/util/JSON.hpp"

using namespace kelvane;

namespace {

void mapping(std::string_view bytes)
{
    const auto file = fuzz::folder() / "propresenter-mapping.json";
    fuzz::writeInput(file, bytes);
    PlaylistMappingStore store(file);
    try {
        store.load();
    } catch (const DecodeError&) {
        fuzz::check(store.mapping() == PlaylistMapping(), "a broken mapping file left entries behind");
        fuzz::check(!std::filesystem::exists(file), "a broken mapping file is still in its place");
        std::size_t aside = 0;
        for (const auto& entry : std::filesystem::directory_iterator(fuzz::folder())) {
            fuzz::check(readFile(entry.path()) == std::string(bytes), "the file kept aside is not the file as it was");
            ++aside;
        }
        fuzz::check(aside == 1, "a broken mapping file was not kept aside once");
        // The same text as an import is refused and writes nothing.
        try {
            store.importJSON(bytes);
            fuzz::fail("an import of a text the store could not read was taken");
        } catch (const DecodeError&) {
        }
        fuzz::check(!std::filesystem::exists(file), "a refused import wrote the file");
        return;
    }
    const PlaylistMapping read = store.mapping();
    fuzz::check(PlaylistMappingStore::decode(store.exportJSON()) == read, "an exported mapping reads back differently");
    store.importJSON(bytes);
    fuzz::check(store.mapping() == read, "an import reads differently from the file");
    PlaylistMappingStore reread(file);
    reread.load();
    fuzz::check(reread.mapping() == read, "an imported mapping reads back differently");
}

void context(std::string_view bytes)
{
    SlideContext read;
    try {
        read = SlideContext::fromFileText(bytes);
    } catch (const DecodeError&) {
        return;
    }
    (void)read.slideCount();
    const SlideContext written = SlideContext::fromFileText(read.fileText());
    // Only whole seconds of the creation time survive the file.
    fuzz::check(std::fabs(written.createdAt - read.createdAt) < 1, "a context's time moved by a second or more");
    read.createdAt = written.createdAt;
    fuzz::check(written == read, "a written context reads back differently");
    fuzz::check(SlideContext::fromFileText(written.fileText()) == written, "a context changes with every write");
}

void status(std::string_view bytes)
{
    const JSON parsed = JSON::parse(bytes, nullptr, false);
    if (parsed.is_discarded()) return;
    ProPresenterStatus read;
    try {
        read = json::decode<ProPresenterStatus>(parsed);
    } catch (const DecodeError&) {
        return;
    }
    fuzz::check(json::decode<ProPresenterStatus>(JSON::parse(json::dump(json::encode(read)))) == read,
                "a written status reads back differently");
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size)
{
    return fuzz::readerByFirstByte(data, size, {mapping, context, status});
}
