// An uploaded file of any content, decoded as the server decodes uploads; the first byte
// chooses how, the rest is the file:
//   0 a speaker photo (JPEG or PNG) turned into a button picture's thumbnail
//   1 a voice sample (WAV, M4A, MP3 ...) decoded as the enrolment and the clone check do
// Both stay within their limits whatever the header declares: the thumbnail is no larger
// than asked, the decoded sample no longer than the seconds asked at the rate asked (and the
// converter's tail), and neither takes more memory or time than the fuzzer allows.

extern "C" {
#include <libavutil/log.h>
}

#include "FuzzFolder.hpp"
#include "server/photo/PhotoCodec.hpp"
#include "speakers/SpeakerEmbedder.hpp"

using namespace kelvane;

namespace {

void photo(std::string_view bytes)
{
    for (const int side : {1, 72, 400}) {
        const auto picture = uprightThumbnail(bytes, side);
        if (!picture) return;
        fuzz::check(picture->width >= 1 && picture->height >= 1, "an empty thumbnail");
        fuzz::check(picture->width <= side && picture->height <= side, "a thumbnail larger than asked");
        fuzz::check(picture->pixels.size() ==
                        static_cast<std::size_t>(picture->width) * static_cast<std::size_t>(picture->height) * 3,
                    "a thumbnail whose pixels do not fill it");
    }
}

void sample(std::string_view bytes)
{
    static const bool quiet = [] {
        av_log_set_level(AV_LOG_QUIET);
        return true;
    }();
    (void)quiet;
    const auto file = fuzz::folder() / "upload";
    fuzz::writeInput(file, bytes);
    for (const double rate : {16000.0, 32000.0}) {
        try {
            const auto samples = SpeakerEmbedder::decodeAudioFile(file, 2, rate);
            fuzz::check(samples.size() <= static_cast<std::size_t>(2 * rate) + 1024,
                        "more samples than the seconds asked");
        } catch (const SpeakerError&) {
            // An unreadable or refused file is an answer too.
        }
    }
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size)
{
    return fuzz::readerByFirstByte(data, size, {photo, sample});
}
