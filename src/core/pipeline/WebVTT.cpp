#include "core/pipeline/WebVTT.hpp"

#include <algorithm>
#include <cmath>
#include <cstdio>

#include "core/text/Text.hpp"

namespace kelvane::WebVTT {

namespace {

// Longest time written: far beyond any recording, and safely inside 64-bit milliseconds.
constexpr double maxSeconds = 1e12;
// The shortest cue, and the characters per second a reader takes in.
constexpr double shortestCue = 0.1;
constexpr double cueReadingRate = 15;

bool isCueLineBreak(char32_t c) { return c == '\n' || c == '\r' || c == 0x85 || c == 0x2028 || c == 0x2029; }

std::string cueText(std::string_view raw)
{
    std::string oneLine;
    oneLine.reserve(raw.size());
    for (std::size_t i = 0; i < raw.size();) {
        text::Decoded d = text::decodeAt(raw, i);
        i += d.length;
        if (isCueLineBreak(d.codePoint)) {
            if (d.codePoint == '\r' && i < raw.size() && raw[i] == '\n') ++i;
            oneLine += ' ';
        } else if (d.codePoint == '>') {
            // "-->" would end the timing; any run of dashes before ">" shrinks to one, as
            // replacing "-->" by "->" until none is left would do.
            while (oneLine.ends_with("--")) oneLine.pop_back();
            oneLine += "&gt;";
        } else if (d.codePoint == '<') {
            // Cue text is markup: a bare "<" would open a tag and hide the rest of the line.
            oneLine += "&lt;";
        } else if (d.codePoint == '&') {
            oneLine += "&amp;";
        } else {
            text::appendUTF8(oneLine, d.codePoint);
        }
    }
    return std::string(text::trim(oneLine));
}

} // namespace

std::string timestamp(double seconds)
{
    if (!(seconds > 0)) seconds = 0; // negative and NaN
    seconds = std::min(seconds, maxSeconds);
    auto ms = static_cast<long long>(std::llround(seconds * 1000.0));
    char out[48];
    std::snprintf(out, sizeof out, "%02lld:%02lld:%02lld.%03lld", ms / 3600000, ms / 60000 % 60, ms / 1000 % 60,
                  ms % 1000);
    return out;
}

std::string render(const std::vector<Sentence>& sentences, std::string_view language)
{
    std::vector<const Sentence*> ordered;
    ordered.reserve(sentences.size());
    for (const auto& s : sentences) ordered.push_back(&s);
    std::stable_sort(ordered.begin(), ordered.end(),
                     [](const Sentence* a, const Sentence* b) { return a->seq < b->seq; });

    struct Cue {
        const Sentence* sentence;
        std::string text;
    };
    std::vector<Cue> cues;
    for (const Sentence* s : ordered) {
        if (!s->start) continue;
        auto raw = s->textFor(language);
        if (!raw) continue;
        std::string cue = cueText(*raw);
        if (cue.empty()) continue;
        cues.push_back({s, std::move(cue)});
    }

    std::string out = "WEBVTT\n";
    for (std::size_t i = 0; i < cues.size(); ++i) {
        const Sentence& s = *cues[i].sentence;
        const double start = *s.start;
        double end = s.end ? *s.end : start + 0.5;
        if (!(end > start + shortestCue)) {
            // A sentence without a length of its own stays up until the next one comes, as
            // long as its text takes to read: a tenth of a second shows nothing.
            const double reading =
                std::max(1.0, static_cast<double>(text::graphemeCount(cues[i].text)) / cueReadingRate);
            end = start + reading;
            if (i + 1 < cues.size()) end = std::min(end, *cues[i + 1].sentence->start);
            end = std::max(end, start + shortestCue);
        }
        out += '\n';
        out += std::to_string(s.seq);
        out += '\n';
        out += timestamp(start) + " --> " + timestamp(end);
        out += '\n';
        out += cues[i].text;
        out += '\n';
    }
    return out;
}

} // namespace kelvane::WebVTT
