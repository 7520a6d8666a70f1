// ProPresenter's answers and status stream as any bytes. The first byte chooses the size of the
// pieces the stream arrives in and its limit (a small one, so the fuzzer reaches it); the rest is
// the stream. Every text the stream hands over goes through the stream's readers and every
// route's reader: the stream may end only as too large, and only past its limit; a route's reader
// may refuse a text only as a bad response.
#include <algorithm>
#include <cstddef>
#include <cstdint>
#include <string_view>

#include "core/propresenter/ProPresenterDecoding.hpp"
#include "core/propresenter/ProPresenterError.hpp"
#include "core/propresenter/ProPresenterStreamText.hpp"

using namespace kelvane;

namespace {

template <class F> void ppFuzzRoute(F read)
{
    try {
        (void)read();
    } catch (const ProPresenterError& e) {
        if (e.kind() != ProPresenterError::Kind::badResponse) __builtin_trap();
    }
}

bool ppFuzzText(std::string_view text, std::size_t limit)
{
    if (text.size() > limit) __builtin_trap();
    using D = ProPresenterDecoding;
    const bool update = D::statusUpdate(text).has_value();
    (void)D::streamedSlideIndex(text);
    ppFuzzRoute([&] { return D::version(text); });
    ppFuzzRoute([&] { return D::playlists(text); });
    ppFuzzRoute([&] { return D::playlistEntries(text); });
    ppFuzzRoute([&] { return D::libraries(text); });
    ppFuzzRoute([&] { return D::libraryItems(text); });
    ppFuzzRoute([&] { return D::presentation(text); });
    ppFuzzRoute([&] { return D::slideIndex(text); });
    ppFuzzRoute([&] { return D::activePlaylist(text); });
    ppFuzzRoute([&] { return D::focusedPlaylist(text); });
    ppFuzzRoute([&] { return D::timers(text); });
    ppFuzzRoute([&] { return D::timerKinds(text); });
    ppFuzzRoute([&] { return D::transport(text); });
    (void)D::transportTime(text);
    (void)D::slideText(text);
    return update;
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size)
{
    if (size == 0) return 0;
    const std::size_t piece = 1 + data[0] % 32;
    const std::size_t limit = 64 + (data[0] / 32) * 512;
    std::string_view rest(reinterpret_cast<const char*>(data) + 1, size - 1);
    ProPresenterStreamText stream(limit);
    const ProPresenterStreamText::Handler handler = [limit](std::string_view text) { return ppFuzzText(text, limit); };
    std::size_t fed = 0;
    try {
        while (!rest.empty()) {
            const auto part = rest.substr(0, piece);
            stream.feed(part, handler);
            fed += part.size();
            rest.remove_prefix(part.size());
        }
        stream.finish(handler);
    } catch (const ProPresenterError& e) {
        // Too large only once more than the limit has come.
        if (e.kind() != ProPresenterError::Kind::tooLarge || fed + piece <= limit) __builtin_trap();
    }
    return 0;
}
