/*
 * Collects final texts as timed pieces and cuts numbered sentences from them: at a sentence end,
 * at the word limit, after a pause or when the pending text gets too old. Positions are byte
 * offsets into pendingText, which joins the pieces with single spaces, and cut maps them back onto
 * the pieces and their times. While pieces are pending, pendingSince_ must be set, because tick
 * reads it unchecked.
 */
#include "core/text/SentenceSegmenter.hpp"

#include <algorithm>

#include "core/text/Text.hpp"
#include "core/text/Words.hpp"

namespace kelvane {

namespace {

constexpr double tolerance = 1e-6;

bool reaches(double elapsed, double limit) { return limit - tolerance <= elapsed; }

bool isClauseMark(std::string_view grapheme) { return grapheme == "," || grapheme == ";" || grapheme == ":"; }

bool endsWithClauseMark(std::string_view word)
{
    auto c = text::lastCodePoint(word);
    return c && (*c == ',' || *c == ';' || *c == ':');
}

bool isClauseStarter(std::string_view word)
{
    auto bare = text::trimIf(word, [](char32_t c) { return text::isPunctuation(c) || text::isSymbol(c); });
    return clauseStarters().contains(sentenceWordKey(bare));
}

} // namespace

// At least 2, so that a text at the word limit can be split with a word on either side.
SentenceSegmenter::SentenceSegmenter(double pauseSeconds, double maxSeconds, int maxWords)
    : pauseSeconds_(pauseSeconds), maxSeconds_(maxSeconds), maxWords_(maxWords < 2 ? 2 : maxWords)
{
}

std::string SentenceSegmenter::pendingText() const
{
    std::string out;
    for (const auto& p : pieces_) {
        if (!out.empty()) out += ' ';
        out += p.text;
    }
    return out;
}

std::vector<SegmentedSentence> SentenceSegmenter::add(std::string_view final, double start, double end)
{
    std::vector<SegmentedSentence> out;
    std::string normalized = normalizedWords(final);
    // Must run before lastActivity_ moves on, or the gap before this final would be lost. An empty
    // final gets this far too: it can close the pending text and counts as activity.
    if (!pieces_.empty() && reaches(start - lastActivity_, pauseSeconds_)) out.push_back(emitAll(start));
    lastActivity_ = std::max(lastActivity_, end);
    if (normalized.empty()) return out;
    if (pieces_.empty()) pendingSince_ = start;
    pieces_.push_back(Piece{std::move(normalized), start, std::max(start, end)});

    for (std::string pending = pendingText();; pending = pendingText()) {
        auto position = findSentenceEnd(pending);
        if (!position) break;
        out.push_back(cut(*position, end));
    }
    // Ends because wordLimitPosition takes at least one word each time and leaves at least one.
    for (std::string pending = pendingText(); wordCount(pending) >= static_cast<std::size_t>(maxWords_);
         pending = pendingText())
        out.push_back(cut(wordLimitPosition(pending), end));
    return out;
}

void SentenceSegmenter::noteActivity(double at) { lastActivity_ = std::max(lastActivity_, at); }

// The partial's text is not used; its arrival only postpones the pause cut.
std::vector<SegmentedSentence> SentenceSegmenter::addPartial(std::string_view, double at)
{
    noteActivity(at);
    return {};
}

std::vector<SegmentedSentence> SentenceSegmenter::addFinal(std::string_view text, double start, double end)
{
    return add(text, start, end);
}

std::vector<SegmentedSentence> SentenceSegmenter::tick(double at)
{
    if (pieces_.empty()) return {};
    if (reaches(at - lastActivity_, pauseSeconds_)) return {emitAll(at)};
    if (!reaches(at - *pendingSince_, maxSeconds_)) return {};
    // Too old: cut after the last clause mark, so the rest can still grow into a sentence.
    std::string pending = pendingText();
    auto g = text::graphemes(pending);
    for (std::size_t i = g.size(); i-- > 0;) {
        if (!isClauseMark(g[i])) continue;
        // With the mark at the very end nothing would be left over, so everything is handed out.
        if (i + 1 == g.size()) break;
        // The graphemes are views into `pending`, so the pointer difference is the byte offset
        // just after the mark.
        return {cut(static_cast<std::size_t>(g[i + 1].data() - pending.data()), at)};
    }
    return {emitAll(at)};
}

std::vector<SegmentedSentence> SentenceSegmenter::flush()
{
    if (pieces_.empty()) return {};
    return {emitAll(lastActivity_)};
}

void SentenceSegmenter::discard()
{
    // lastActivity_ and the numbering stay as they are; only reset clears those.
    pieces_.clear();
    pendingSince_.reset();
}

void SentenceSegmenter::reset()
{
    discard();
    lastActivity_ = 0;
    nextSeq_ = 1;
}

std::string SentenceSegmenter::openText(std::string_view partial) const { return trimmingLeadingPunctuation(partial); }

SegmentedSentence SentenceSegmenter::cut(std::size_t position, double x)
{
    const std::string pending = pendingText();
    SegmentedSentence sentence;
    sentence.text = std::string(text::trim(std::string_view(pending).substr(0, position)));

    std::vector<Piece> remaining;
    std::optional<double> cutTime;
    std::optional<double> lastConsumedEnd;
    std::size_t offset = 0;
    for (const auto& piece : pieces_) {
        const std::size_t pieceStart = offset;
        const std::size_t pieceEnd = offset + piece.text.size();
        offset = pieceEnd + 1; // the joining space
        // The cut has been passed, so this piece and those after it stay whole.
        if (cutTime) {
            remaining.push_back(piece);
        } else if (pieceEnd <= position) {
            lastConsumedEnd = piece.end;
        } else if (pieceStart < position) {
            const std::string_view whole = piece.text;
            const std::size_t local = position - pieceStart;
            const double before = static_cast<double>(text::graphemeCount(whole.substr(0, local)));
            const double all = static_cast<double>(text::graphemeCount(whole));
            // The cut time is estimated from the share of graphemes before it: "Ja, gut so" from
            // 10 s to 15 s, cut after the comma, has 3 of 10 before it and gives 11.5 s. The rest
            // starts at that time.
            cutTime = piece.start + (piece.end - piece.start) * (before / all);
            auto rest = text::trim(whole.substr(local));
            if (!rest.empty()) remaining.push_back(Piece{std::string(rest), *cutTime, piece.end});
        } else {
            // The cut falls between two pieces, so the sentence ends with the last piece used up
            // and not after the silence that follows.
            cutTime = lastConsumedEnd ? *lastConsumedEnd : piece.start;
            remaining.push_back(piece);
        }
    }

    sentence.seq = nextSeq_++;
    sentence.start = pieces_.front().start;
    // No cut time means every piece was used up. pieces_ is still the old list here and may only
    // be replaced afterwards.
    sentence.end = std::max(cutTime ? *cutTime : pieces_.back().end, sentence.start);
    pieces_ = std::move(remaining);
    // The age of the rest counts from the cut, not from when its words were spoken.
    pendingSince_ = pieces_.empty() ? std::nullopt : std::optional<double>(x);
    return sentence;
}

std::size_t SentenceSegmenter::wordLimitPosition(const std::string& pending) const
{
    const auto words = splitWords(pending);
    const std::size_t g = words.size();
    // At most g - 1, which keeps words[k] below in range and leaves a word over.
    const std::size_t m = std::min(g - 1, static_cast<std::size_t>(maxWords_));
    std::size_t mark = 0;
    for (std::size_t l = m; l >= 3; --l)
        if (endsWithClauseMark(words[l - 1])) {
            mark = l;
            break;
        }
    std::size_t starter = 0;
    for (std::size_t k = m; k >= 3; --k)
        if (isClauseStarter(words[k])) {
            starter = k;
            break;
        }
    // The later break wins. With 25 words and a limit of 25, a comma after word 10 and a starter
    // as word 19 give 10 and 18, so 18 words go out and 7 stay. With neither, 25 is clamped to 24.
    std::size_t n = std::max(mark, starter);
    if (n == 0) n = static_cast<std::size_t>(maxWords_);
    n = std::clamp<std::size_t>(n, 1, g - 1);
    std::size_t position = n - 1; // the spaces between the first n words
    for (std::size_t i = 0; i < n; ++i) position += words[i].size();
    return position;
}

} // namespace kelvane
