// Subtitle documents from sentences of any text and any times: every cue stays one block of
// number, timing and one line of text, whatever the text holds.

#include <fuzzer/FuzzedDataProvider.h>

#include "FuzzSupport.hpp"
#include "core/pipeline/WebVTT.hpp"
#include "core/text/Text.hpp"

using namespace kelvane;

namespace {

std::optional<double> someTime(FuzzedDataProvider& input)
{
    switch (input.ConsumeIntegralInRange(0, 3)) {
    case 0: return std::nullopt;
    case 1: return input.ConsumeFloatingPoint<double>();
    case 2: return input.ConsumeFloatingPointInRange<double>(-10.0, 7200.0);
    default: return input.ConsumeIntegral<std::int32_t>() / 1000.0;
    }
}

std::size_t count(std::string_view text, std::string_view what)
{
    std::size_t n = 0;
    for (auto at = text.find(what); at != std::string_view::npos; at = text.find(what, at + 1)) ++n;
    return n;
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size)
{
    FuzzedDataProvider input(data, size);
    std::vector<Sentence> sentences;
    while (input.remaining_bytes() > 0 && sentences.size() < 64) {
        Sentence s;
        s.seq = input.ConsumeIntegral<std::int64_t>();
        s.source = input.ConsumeBool() ? SourceLanguage::de() : SourceLanguage::en();
        s.text = input.ConsumeRandomLengthString(200);
        if (input.ConsumeBool()) s.translations["en"] = input.ConsumeRandomLengthString(200);
        s.start = someTime(input);
        s.end = someTime(input);
        sentences.push_back(std::move(s));
    }
    (void)WebVTT::timestamp(input.ConsumeFloatingPoint<double>());

    for (std::string_view language : {"de", "en"}) {
        const std::string document = WebVTT::render(sentences, language);
        fuzz::check(document.starts_with("WEBVTT\n"), "no header");
        fuzz::check(text::isValidUTF8(document), "not UTF-8");
        // Blocks are separated by one blank line: the header, then number, timing, text.
        std::string_view rest(document);
        rest.remove_prefix(std::string_view("WEBVTT\n").size());
        std::size_t cues = 0;
        while (!rest.empty()) {
            fuzz::check(rest.starts_with("\n"), "a cue does not start after a blank line");
            rest.remove_prefix(1);
            std::string_view lines[3];
            for (auto& line : lines) {
                const auto end = rest.find('\n');
                fuzz::check(end != std::string_view::npos, "a cue ends early");
                line = rest.substr(0, end);
                rest.remove_prefix(end + 1);
            }
            fuzz::check(!lines[0].empty() && count(lines[1], " --> ") == 1, "a cue's number or timing broken");
            fuzz::check(!lines[2].empty() && count(lines[2], "-->") == 0, "a cue's text breaks its cue");
            ++cues;
        }
        fuzz::check(count(document, "-->") == cues, "a timing outside its place");
    }
    return 0;
}
