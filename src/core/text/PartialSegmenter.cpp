#include "core/text/PartialSegmenter.hpp"

#include <algorithm>
#include <initializer_list>

#include "core/text/Text.hpp"
#include "core/text/Words.hpp"

namespace kelvane {

namespace {

constexpr double clockTolerance = 0.000001;
// The longest a word of the first partial of an utterance is taken to have been spoken before
// it: slow speech with short pauses, so that a sentence after a long silence is not stretched
// over the silence.
constexpr double secondsPerWord = 0.5;

WordSet withClauseStarters(std::initializer_list<const char*> words)
{
    WordSet set = clauseStarters();
    for (const char* w : words) set.insert(text::nfc(w));
    return set;
}

// Words after which a speech-length cut may start a new piece.
const WordSet& speechCutStarters()
{
    static const WordSet set = withClauseStarters({"and", "but", "or", "because", "if", "when", "while", "although",
                                                   "though", "then", "since", "unless", "until"});
    return set;
}

// Words a speech-length cut must not end on: articles, possessives, prepositions.
const WordSet& bindingWords()
{
    static const WordSet set = withClauseStarters(
        {"der",   "die",      "das",    "den",   "dem",    "des",   "ein",   "eine",   "einen", "einem",
         "einer", "eines",    "kein",   "keine", "keinen", "mein",  "meine", "meinen", "dein",  "deine",
         "sein",  "seine",    "seinen", "ihr",   "ihre",   "ihren", "unser", "unsere", "euer",  "eure",
         "in",    "im",       "an",     "am",    "auf",    "aus",   "bei",   "beim",   "mit",   "nach",
         "von",   "vom",      "zu",     "zum",   "zur",    "für",   "über",  "unter",  "vor",   "hinter",
         "neben", "zwischen", "durch",  "gegen", "ohne",   "um",    "wie",   "sehr",   "ganz",  "the",
         "a",     "an",       "my",     "your",  "his",    "her",   "its",   "our",    "their", "this",
         "that",  "these",    "those",  "of",    "in",     "on",    "at",    "to",     "for",   "with",
         "from",  "by",       "into",   "about", "and",    "or",    "but",   "as",     "than",  "very"});
    return set;
}

// A comma after one of these opens a relative clause or an apposition, not a new clause.
const WordSet& relativeHeads()
{
    static const WordSet set = [] {
        WordSet out;
        for (const char* w : {"der",       "die",       "das",       "dem",        "den",   "des",   "denen",
                              "derjenige", "diejenige", "dasjenige", "diejenigen", "alles", "all",   "dessen",
                              "deren",     "jene",      "jenem",     "jenen",      "jener", "jenes", "those"})
            out.insert(w);
        return out;
    }();
    return set;
}

bool isPunctuationOnly(std::string_view word)
{
    for (auto g : text::graphemes(word))
        if (!text::isPunctuation(*text::firstCodePoint(g))) return false;
    return true;
}

bool hasClauseMark(std::string_view word)
{
    return !word.empty() && (word.back() == ',' || word.back() == ';' || word.back() == ':');
}

// "2." or "21.": in German an ordinal's point as often as a sentence's end.
bool isNumberWithPoint(std::string_view word)
{
    if (word.size() < 2 || word.size() > 3 || word.back() != '.') return false;
    return std::all_of(word.begin(), word.end() - 1, [](char c) { return c >= '0' && c <= '9'; });
}

bool holdsEndMark(std::string_view word)
{
    return word.find_first_of(".!?") != std::string_view::npos || word.find("\u2026") != std::string_view::npos;
}

bool hasLetterOrDigit(std::string_view t)
{
    for (std::size_t i = 0; i < t.size();) {
        auto d = text::decodeAt(t, i);
        if (text::isLetter(d.codePoint) || text::isNumber(d.codePoint)) return true;
        i += d.length;
    }
    return false;
}

bool sameText(const std::string& a, const std::string& b) { return a == b || text::canonicallyEqual(a, b); }

template <class WordAt> std::string joinWords(std::size_t count, WordAt at, std::vector<std::size_t>* ends = nullptr)
{
    std::string out;
    for (std::size_t i = 0; i < count; ++i) {
        const auto& w = at(i);
        if (i > 0 && !w.punctuationOnly) out += ' ';
        out += w.text;
        if (ends) ends->push_back(out.size());
    }
    return out;
}

} // namespace

PartialSegmenter::PartialSegmenter(double pause, int words, double maxAge, double stable, double longPause)
    : pauseSeconds(pause), maxWords(std::max(words, 2)), maxSeconds(maxAge), stableSeconds(stable),
      longPauseSeconds(std::max(pause, longPause))
{
}

PartialSegmenter::Word PartialSegmenter::makeWord(std::string t, double seenAt)
{
    Word w;
    std::string lowered = sentenceWordKey(t);
    w.norm = std::string(text::trimIf(lowered, [](char32_t c) { return text::isPunctuation(c) || text::isSymbol(c); }));
    w.punctuationOnly = isPunctuationOnly(t);
    w.text = std::move(t);
    w.seenAt = seenAt;
    w.heardFrom = seenAt;
    w.heardTo = seenAt;
    return w;
}

void PartialSegmenter::spreadHeard(Words& words, std::size_t first, std::size_t last, double from, double to)
{
    if (last <= first) return;
    to = std::max(from, to);
    const double share = (to - from) / static_cast<double>(last - first);
    for (std::size_t i = first; i < last; ++i) {
        words[i].heardFrom = from + share * static_cast<double>(i - first);
        words[i].heardTo = i + 1 == last ? to : from + share * static_cast<double>(i + 1 - first);
    }
}

PartialSegmenter::Words PartialSegmenter::makeWords(std::string_view t, double seenAt)
{
    Words out;
    for (auto& w : splitWords(t)) out.push_back(makeWord(std::move(w), seenAt));
    return out;
}

std::vector<std::string> PartialSegmenter::normalizedTail(const Words& words, std::size_t end, std::size_t n)
{
    std::vector<std::string> tail;
    for (std::size_t i = std::min(end, words.size()); i > 0 && tail.size() < n; --i)
        if (!words[i - 1].norm.empty()) tail.push_back(words[i - 1].norm);
    std::reverse(tail.begin(), tail.end());
    return tail;
}

std::size_t PartialSegmenter::volatileStart() const { return std::min(emittedVolatile_, volatile_.size()); }

std::size_t PartialSegmenter::pendingCount() const { return carry_.size() + volatile_.size() - volatileStart(); }

const PartialSegmenter::Word& PartialSegmenter::pendingAt(std::size_t i) const
{
    return i < carry_.size() ? carry_[i] : volatile_[volatileStart() + i - carry_.size()];
}

bool PartialSegmenter::changedRecently() const { return clock_ - lastChange_ < stableSeconds - clockTolerance; }

std::size_t PartialSegmenter::cuttableCount() const
{
    std::size_t n = pendingCount();
    if (n > 0 && volatile_.size() > volatileStart() && changedRecently()) --n;
    return n;
}

std::string PartialSegmenter::pendingText() const
{
    return joinWords(pendingCount(), [this](std::size_t i) -> const Word& { return pendingAt(i); });
}

std::string PartialSegmenter::displayText() const { return trimmingLeadingPunctuation(pendingText()); }

std::string PartialSegmenter::openText(std::string_view) const { return displayText(); }

// Where the hand-out position lies in a revised word list: the place after which the last
// handed-out words (emittedTail_) stand again, searched near the old position first.
std::size_t PartialSegmenter::realigned(const Words& words) const
{
    const std::size_t count = words.size();
    const std::size_t base = std::min(count, emittedVolatile_);
    for (std::size_t d = emittedTail_.size(); d >= 1; --d) {
        std::vector<std::string> wanted(emittedTail_.end() - static_cast<std::ptrdiff_t>(d), emittedTail_.end());
        for (long k : {0L, 1L, -1L, 2L, -2L}) {
            long e = static_cast<long>(base) + k;
            if (e > static_cast<long>(count) || e < static_cast<long>(d)) continue;
            if (k != 0) {
                if (e == static_cast<long>(count)) continue;
                if (d == 1 && text::graphemeCount(wanted.front()) < 3) continue;
            }
            if (normalizedTail(words, static_cast<std::size_t>(e), d) == wanted) return static_cast<std::size_t>(e);
        }
    }
    return base;
}

// In a final, where realigned() found the last handed-out words nowhere near the old position:
// the one place a little further off where the last two stand, if there is exactly one. A
// partial that left words out ("… like that and it will become wine.") has handed out fewer
// words than the final ("… like that, parrying water and trusting that it will become wine.")
// has before them; taken at the old position, the final's end would go a second time.
std::optional<std::size_t> PartialSegmenter::farHandOut(const Words& words) const
{
    if (emittedTail_.size() < 2) return std::nullopt;
    const std::size_t count = words.size();
    const std::size_t base = std::min(count, emittedVolatile_);
    std::optional<std::size_t> found;
    for (std::size_t e = base > 6 ? base - 6 : 2; e <= std::min(count, base + 6); ++e) {
        if (e + 2 >= base && e <= base + 2) continue; // realigned() looked there
        if (normalizedTail(words, e, 2) != emittedTail_) continue;
        if (found) return std::nullopt;
        found = e;
    }
    return found;
}

// After a final text: where the next utterance stops repeating the final's last words.
PartialSegmenter::Boundary PartialSegmenter::boundarySearch(const Words& words, double t) const
{
    using Kind = Boundary::Kind;
    if (!boundaryTail_ || t - boundaryEnd_ > 3.000001 || words.empty()) return {Kind::none};
    std::vector<std::string> tail = *boundaryTail_;
    if (words.front().punctuationOnly) {
        if (holdsEndMark(words.front().text)) return {Kind::none};
        tail = {tail.back()};
    }

    struct Collected {
        std::size_t position;
        const std::string* norm;
    };
    std::vector<Collected> collected;
    for (std::size_t i = 0; i < words.size() && collected.size() < tail.size(); ++i)
        if (!words[i].norm.empty()) collected.push_back({i, &words[i].norm});
    if (collected.empty()) return {Kind::pending};

    const std::size_t lastWord = words.size() - 1;
    bool pending = false;
    for (std::size_t m = tail.size(); m >= 1; --m) {
        const std::size_t offset = tail.size() - m;
        bool prefixMatch = false;
        bool matched = true;
        for (std::size_t j = 0; j < m; ++j) {
            if (j >= collected.size()) {
                pending = true;
                matched = false;
                break;
            }
            const std::string& entry = tail[offset + j];
            const std::string& form = *collected[j].norm;
            if (form == entry) continue;
            if (j == 0 && m > 1 && text::graphemeCount(form) >= 2 && entry.starts_with(form)) {
                prefixMatch = true;
                if (collected[j].position == lastWord) {
                    pending = true;
                    matched = false;
                    break;
                }
                continue;
            }
            if (collected[j].position == lastWord && entry.starts_with(form)) pending = true;
            matched = false;
            break;
        }
        if (!matched) continue;
        if (!prefixMatch && boundaryAfterSentenceEnd_) continue;
        std::size_t position = collected[m - 1].position + 1;
        while (position < words.size() && words[position].punctuationOnly) ++position;
        return {Kind::position, position};
    }
    return {pending ? Kind::pending : Kind::none};
}

std::vector<std::string> PartialSegmenter::handedOutAfter(const Words& words) const
{
    const auto end = normalizedTail(words, words.size(), 2);
    const std::size_t handedOut = std::min(emittedVolatile_, volatile_.size());
    if (end.empty()) return {};
    // The place in the partial where the final's last words stand, the one nearest to the
    // final's own length (a revised partial may have a word more or less before it); the
    // hand-out position itself wins a tie, and there nothing was handed out after the final.
    const auto distance = [&](std::size_t at) { return at > words.size() ? at - words.size() : words.size() - at; };
    std::optional<std::size_t> place;
    for (std::size_t q = 1; q <= handedOut; ++q)
        if (normalizedTail(volatile_, q, end.size()) == end && (!place || distance(q) <= distance(*place))) place = q;
    if (!place || *place == handedOut) return {};
    std::vector<std::string> after;
    for (std::size_t i = *place; i < handedOut; ++i)
        if (!volatile_[i].norm.empty()) after.push_back(volatile_[i].norm);
    return after;
}

std::optional<std::size_t> PartialSegmenter::afterOverhang(const Words& words, bool& pending) const
{
    // As the hand-out position is found again in a revised partial: where the overhang's last
    // words stand, near its length (the new utterance may revise a word of it, "Hallig" to
    // "Heilig", or say one more or less); where its very last word is revised ("amn" to "Amen"),
    // where the words before it stand, and one word on. Where they stand nowhere, nothing goes.
    pending = false;
    std::vector<std::size_t> ends; // after each word with a normalized form
    for (std::size_t i = 0; i < words.size(); ++i)
        if (!words[i].norm.empty()) ends.push_back(i + 1);
    for (std::size_t revised = 0; revised <= 1 && revised < overhang_.size(); ++revised) {
        const std::size_t length = overhang_.size() - revised;
        for (std::size_t d = std::min<std::size_t>(2, length); d >= 1; --d) {
            const auto last = overhang_.begin() + static_cast<std::ptrdiff_t>(length);
            const std::vector<std::string> wanted(last - static_cast<std::ptrdiff_t>(d), last);
            if (d == 1 && text::graphemeCount(wanted.front()) < 3) break;
            for (long k : {0L, 1L, -1L, 2L, -2L}) {
                const long at = static_cast<long>(length) + k;
                const long through = at + static_cast<long>(revised);
                if (at < static_cast<long>(d) || through > static_cast<long>(ends.size())) continue;
                // A partial's last word may still be growing: it tells nothing yet but the whole.
                if (through == static_cast<long>(ends.size()) && ends.back() == words.size() && k != 0) continue;
                if (normalizedTail(words, ends[static_cast<std::size_t>(at) - 1], d) != wanted) continue;
                std::size_t position = ends[static_cast<std::size_t>(through) - 1];
                while (position < words.size() && words[position].punctuationOnly) ++position;
                return position;
            }
        }
    }
    pending = ends.size() < overhang_.size() + 2;
    return std::nullopt;
}

// The recognizer often repeats the last handed-out word right after the hand-out position
// before it revises the partial; waiting a moment keeps that echo out of the next piece.
bool PartialSegmenter::repetitionHold()
{
    if (carry_.empty() && emittedVolatile_ > 0 && !emittedTail_.empty()) {
        for (std::size_t i = emittedVolatile_; i < volatile_.size(); ++i) {
            if (volatile_[i].punctuationOnly) continue;
            if (volatile_[i].norm == emittedTail_.back()) {
                if (!repeatSince_) repeatSince_ = clock_;
                return clock_ - *repeatSince_ < 1.999999;
            }
            break;
        }
    }
    repeatSince_.reset();
    return false;
}

void PartialSegmenter::take(std::size_t n, Cuts& out)
{
    const std::size_t m = std::min(n, pendingCount());
    if (m < 1) return;
    Words piece;
    piece.reserve(m);
    for (std::size_t i = 0; i < m; ++i) piece.push_back(pendingAt(i));

    const std::size_t fromCarry = std::min(carry_.size(), m);
    carry_.erase(carry_.begin(), carry_.begin() + static_cast<std::ptrdiff_t>(fromCarry));
    if (const std::size_t d = m - fromCarry; d > 0) {
        emittedVolatile_ = std::min(emittedVolatile_ + d, volatile_.size());
        emittedTail_ = normalizedTail(volatile_, emittedVolatile_, 2);
    }

    std::size_t first = 0;
    while (first < piece.size() && piece[first].punctuationOnly) ++first;
    std::string joined =
        joinWords(piece.size() - first, [&](std::size_t i) -> const Word& { return piece[first + i]; });
    if (!hasLetterOrDigit(joined)) return;

    SegmentedSentence s;
    s.seq = nextSeq_++;
    s.text = std::move(joined);
    // Timed by when the words were spoken, not by when the recognizer showed them: a recognizer
    // that shows a whole sentence in one partial, or only in its final, would otherwise give
    // the sentence no length at all.
    s.start = std::max(lastEnd_, piece.front().heardFrom);
    s.end = std::max(piece.back().heardTo, s.start);
    lastEnd_ = s.end;
    out.push_back(std::move(s));
}

void PartialSegmenter::sentenceCuts(bool forced, Cuts& out)
{
    for (;;) {
        const std::size_t count = pendingCount();
        if (count == 0) return;
        std::vector<std::size_t> ends;
        ends.reserve(count);
        std::string joined = joinWords(count, [this](std::size_t i) -> const Word& { return pendingAt(i); }, &ends);
        auto position = findSentenceEnd(joined);
        if (!position) return;
        std::size_t words =
            static_cast<std::size_t>(std::lower_bound(ends.begin(), ends.end(), *position) - ends.begin());
        words = std::min(words + 1, count);
        // A number's point in a partial is no end to cut at: only the word after it tells an
        // ordinal ("am 2. Feiertag") from a sentence's end ("Psalm 23."), and Whisper writes the
        // point before it hears that word, or mishears it ("am 2. Feiertam"). The final, which
        // Whisper decodes with the rest of the speech, decides, or the pause.
        if (!forced && words > carry_.size() && isNumberWithPoint(pendingAt(words - 1).text)) return;
        if (!forced && words == count && volatile_.size() > volatileStart() && changedRecently()) return;
        take(words, out);
    }
}

void PartialSegmenter::clauseCuts(Cuts& out)
{
    if (!clauseMinWords) return;
    for (;;) {
        const std::size_t count = pendingCount();
        const std::size_t cuttable = cuttableCount();
        std::optional<std::size_t> cut;
        for (std::size_t i = 0; i + 1 < count && i < cuttable; ++i) {
            if (static_cast<long>(i) + 1 < *clauseMinWords) continue;
            const Word& w = pendingAt(i);
            if (!hasClauseMark(w.text)) continue;
            if (clauseNeedsStarter && !extendedClauseStarters().contains(pendingAt(i + 1).norm)) continue;
            if (relativeHeads().contains(w.norm)) continue;
            cut = i + 1;
            break;
        }
        if (!cut) return;
        take(*cut, out);
    }
}

void PartialSegmenter::wordLimitCuts(Cuts& out)
{
    const std::size_t limit = static_cast<std::size_t>(std::max(maxWords, 2));
    while (pendingCount() >= limit) {
        const std::size_t count = pendingCount();
        const std::size_t m = std::min(count - 1, limit);
        std::size_t best = 0;
        for (std::size_t c = m; c >= 3 && best == 0; --c)
            if (hasClauseMark(pendingAt(c - 1).text)) best = c;
        for (std::size_t c = m; c >= 3 && c > best; --c)
            if (clauseStarters().contains(pendingAt(c).norm)) {
                best = c;
                break;
            }
        std::size_t cut = best > 0 ? best : limit;
        cut = std::max<std::size_t>(std::min(cut, count - 1), 1);
        take(cut, out);
    }
}

void PartialSegmenter::timeLimitCut(Cuts& out)
{
    const std::size_t c = cuttableCount();
    const std::size_t upper = std::min(pendingCount() - 1, c);
    for (std::size_t n = upper; n >= 1; --n)
        if (hasClauseMark(pendingAt(n - 1).text)) return take(n, out);
    take(c, out);
}

void PartialSegmenter::speechLengthCut(Cuts& out)
{
    const std::size_t count = pendingCount();
    const std::size_t f = std::min(count, cuttableCount());
    const std::size_t minWords = speechCutMinWords;
    if (f < minWords) return;
    std::size_t best = 0;
    for (std::size_t n = f; n >= minWords && best == 0; --n)
        if (hasClauseMark(pendingAt(n - 1).text)) best = n;
    for (std::size_t n = std::min(f, count - 1); n >= minWords && n > best; --n)
        if (speechCutStarters().contains(pendingAt(n).norm)) {
            best = n;
            break;
        }
    if (best > 0) return take(best, out);
    std::size_t n = f;
    while (n > minWords && bindingWords().contains(pendingAt(n - 1).norm)) --n;
    if (bindingWords().contains(pendingAt(n - 1).norm)) return;
    take(n, out);
}

std::vector<SegmentedSentence> PartialSegmenter::addPartial(std::string_view t, double at)
{
    clock_ = std::max(clock_, at);
    auto texts = splitWords(t);

    bool changed = texts.size() != volatile_.size();
    Words next;
    next.reserve(texts.size());
    for (std::size_t i = 0; i < texts.size(); ++i) {
        if (i < volatile_.size()) {
            Word& old = volatile_[i];
            if (sameText(old.text, texts[i])) {
                next.push_back(std::move(old));
                continue;
            }
            changed = true;
            Word revised = makeWord(std::move(texts[i]), old.seenAt);
            revised.heardFrom = old.heardFrom;
            revised.heardTo = old.heardTo;
            next.push_back(std::move(revised));
        } else {
            next.push_back(makeWord(std::move(texts[i]), at));
        }
    }
    // The new words were spoken since the partial before; the utterance's first partial has no
    // earlier one, and its words took at most a generous speaking time before it.
    if (const std::size_t known = std::min(volatile_.size(), next.size()); known < next.size()) {
        const double before =
            partialAt_ ? *partialAt_
                       : std::max(lastArrival_, at - secondsPerWord * static_cast<double>(next.size() - known));
        spreadHeard(next, known, next.size(), std::min(before, at), at);
    }
    partialAt_ = std::max(partialAt_.value_or(at), at);
    volatile_ = std::move(next);

    if (emittedVolatile_ > 0) {
        if (volatile_.empty()) {
            emittedVolatile_ = 0;
            emittedTail_.clear();
        } else if (std::size_t position = realigned(volatile_); position != emittedVolatile_) {
            emittedVolatile_ = position;
            emittedTail_ = normalizedTail(volatile_, position, 2);
        }
    }

    if (!overhang_.empty()) {
        bool pending = false;
        if (emittedVolatile_ != 0) {
            overhang_.clear();
        } else if (auto position = afterOverhang(volatile_, pending)) {
            emittedVolatile_ = *position;
            emittedTail_ = normalizedTail(volatile_, *position, 2);
            overhang_.clear();
        } else if (!pending) {
            overhang_.clear();
        }
    }

    if (boundaryTail_) {
        if (!regionFirstAt_) regionFirstAt_ = at;
        if (emittedVolatile_ != 0) {
            boundaryTail_.reset();
        } else {
            Boundary b = boundarySearch(volatile_, *regionFirstAt_);
            if (b.kind == Boundary::Kind::position) {
                emittedVolatile_ = b.position;
                emittedTail_ = normalizedTail(volatile_, b.position, 2);
                boundaryTail_.reset();
            } else if (b.kind == Boundary::Kind::none) {
                boundaryTail_.reset();
            }
        }
    }

    lastArrival_ = clock_;
    lastArrivalChanged_ = changed;
    if (changed) lastChange_ = clock_;

    Cuts out;
    if (repetitionHold()) return out;
    sentenceCuts(false, out);
    clauseCuts(out);
    wordLimitCuts(out);
    return out;
}

std::vector<SegmentedSentence> PartialSegmenter::addFinal(std::string_view t, double start, double end)
{
    clock_ = std::max(clock_, end);
    Words words = makeWords(t, 0);

    std::size_t e = 0;
    if (emittedVolatile_ > 0 && !words.empty()) {
        e = realigned(words);
        if (normalizedTail(words, e, emittedTail_.size()) != emittedTail_) e = farHandOut(words).value_or(e);
    }
    if (e == 0 && !overhang_.empty()) {
        bool pending = false;
        e = afterOverhang(words, pending).value_or(0);
    }
    if (e == 0 && boundaryTail_ && !regionFirstAt_) {
        Boundary b = boundarySearch(words, start);
        if (b.kind == Boundary::Kind::position) e = b.position;
    }
    // All of the final was handed out, and words of the partial after it as well.
    auto overhang = emittedVolatile_ > 0 && e >= words.size() ? handedOutAfter(words) : std::vector<std::string>{};

    auto tail = normalizedTail(words, words.size(), 3);
    const bool endsSentence = !words.empty() && holdsEndMark(words.back().text);

    if (e < words.size()) {
        // Words no partial showed get their share of the final's span.
        spreadHeard(words, 0, words.size(), start, end);
        for (std::size_t p = e; p < words.size(); ++p) {
            if (p < volatile_.size()) {
                words[p].seenAt = volatile_[p].seenAt;
                words[p].heardFrom = volatile_[p].heardFrom;
                words[p].heardTo = volatile_[p].heardTo;
            } else {
                words[p].seenAt = std::max(end, lastEnd_);
            }
            carry_.push_back(std::move(words[p]));
        }
        lastChange_ = clock_;
        lastArrival_ = clock_;
        lastArrivalChanged_ = true;
    }

    volatile_.clear();
    partialAt_.reset();
    emittedTail_.clear();
    emittedVolatile_ = 0;
    repeatSince_.reset();
    overhang_ = std::move(overhang);
    if (tail.empty() || !overhang_.empty())
        boundaryTail_.reset();
    else
        boundaryTail_ = std::move(tail);
    boundaryAfterSentenceEnd_ = endsSentence;
    boundaryEnd_ = end;
    regionFirstAt_.reset();

    Cuts out;
    sentenceCuts(false, out);
    wordLimitCuts(out);
    return out;
}

std::vector<SegmentedSentence> PartialSegmenter::tick(double at)
{
    clock_ = std::max(clock_, at);
    Cuts out;
    if (pendingCount() == 0 || repetitionHold()) return out;
    sentenceCuts(false, out);
    clauseCuts(out);

    if (const std::size_t count = pendingCount(); count > 0) {
        const double silence = clock_ - lastArrival_;
        const double age = clock_ - pendingAt(0).seenAt;
        if ((silence >= pauseSeconds - clockTolerance && !lastArrivalChanged_ && count > 2) ||
            silence >= longPauseSeconds - clockTolerance) {
            if (cuttableCount() == count) take(count, out);
        } else if (age >= maxSeconds - clockTolerance) {
            timeLimitCut(out);
        } else if (maxSpeechSeconds && age >= *maxSpeechSeconds - clockTolerance) {
            speechLengthCut(out);
        }
    }
    return out;
}

std::vector<SegmentedSentence> PartialSegmenter::flush()
{
    Cuts out;
    sentenceCuts(true, out);
    take(pendingCount(), out);
    return out;
}

void PartialSegmenter::discard()
{
    carry_.clear();
    overhang_.clear();
    emittedVolatile_ = volatile_.size();
    emittedTail_ = normalizedTail(volatile_, volatile_.size(), 2);
}

void PartialSegmenter::reset()
{
    carry_.clear();
    volatile_.clear();
    emittedTail_.clear();
    emittedVolatile_ = 0;
    repeatSince_.reset();
    boundaryTail_.reset();
    overhang_.clear();
    regionFirstAt_.reset();
    clock_ = 0;
    lastChange_ = 0;
    lastArrival_ = 0;
    partialAt_.reset();
    lastArrivalChanged_ = false;
    lastEnd_ = 0;
    nextSeq_ = 1;
}

} // namespace kelvane
