#include "platform/speech/DualRecognizerArbiter.hpp"

#include <algorithm>

#include <boost/asio/post.hpp>
#include <fmt/format.h>

#include "core/text/Words.hpp"

namespace kelvane {

namespace {

std::string joined(const std::vector<std::string>& words)
{
    std::string out;
    for (const auto& w : words) {
        if (!out.empty()) out += ' ';
        out += w;
    }
    return out;
}

} // namespace

std::string DualRecognizerArbiter::dropWords(int n, const std::string& text)
{
    if (n <= 0) return text;
    auto words = splitWords(text);
    if (static_cast<std::size_t>(n) >= words.size()) return {};
    words.erase(words.begin(), words.begin() + n);
    return joined(words);
}

double DualRecognizerArbiter::sideScore(const Side& side, const std::vector<std::string>& words,
                                        const SourceLanguage& language)
{
    auto heard = side.pendingLanguages();
    if (heard.empty()) return SourceLanguageDetector::score(joined(words));
    bool english = language == SourceLanguage::en();
    double sum = 0;
    for (const auto& l : heard) sum += english ? l.english : l.german;
    double mean = sum / static_cast<double>(heard.size());
    return english ? mean : -mean;
}

int DualRecognizerArbiter::terminatorCount(const std::string& text)
{
    return static_cast<int>(
        std::count_if(text.begin(), text.end(), [](char c) { return c == '.' || c == '!' || c == '?'; }));
}

std::vector<std::string> DualRecognizerArbiter::Side::pendingWords() const
{
    auto out = carry;
    auto words = SourceLanguageDetector::words(partialText);
    for (std::size_t i = static_cast<std::size_t>(std::max(evaluatedWords, 0)); i < words.size(); ++i)
        out.push_back(words[i]);
    return out;
}

std::vector<SpokenLanguages> DualRecognizerArbiter::Side::pendingLanguages() const
{
    auto out = carryLanguages;
    if (partialLanguages) out.push_back(*partialLanguages);
    return out;
}

void DualRecognizerArbiter::Side::finalize(const std::string& text)
{
    if (flushed) {
        flushed = false;
    } else {
        auto words = SourceLanguageDetector::words(text);
        for (std::size_t i = static_cast<std::size_t>(std::max(evaluatedWords, 0)); i < words.size(); ++i)
            carry.push_back(words[i]);
        if (partialLanguages) carryLanguages.push_back(*partialLanguages);
    }
    partialLanguages.reset();
    partialText.clear();
    partialFirstAt.reset();
    skipWords = 0;
    evaluatedWords = 0;
    terminators = 0;
}

DualRecognizerArbiter::DualRecognizerArbiter(const Settings& s, AsyncStream<RecognitionEvent>::Continuation out,
                                             DualRecognizer::OnSourceChange onSourceChange, DualRecognizer::Log log,
                                             DualRecognizerControlPtr control, boost::asio::any_io_executor executor)
    : detector_(s.start, true, s.threshold, s.switchAfter), leader_(s.start), out_(std::move(out)),
      onSourceChange_(std::move(onSourceChange)), log_(std::move(log)), control_(std::move(control)),
      minWords_(s.minWords), trailerWords_(s.trailerWords), executor_(std::move(executor))
{
    if (!log_) log_ = [](const std::string&) {};
}

template <class F> void DualRecognizerArbiter::enqueue(F step)
{
    std::weak_ptr<DualRecognizerArbiter> weak = weak_from_this();
    boost::asio::post(executor_, [weak, step = std::move(step)] {
        if (auto self = weak.lock()) step(*self);
    });
}

void DualRecognizerArbiter::setAuto(bool on)
{
    enqueue([on](DualRecognizerArbiter& a) { a.applyAuto(on); });
}

void DualRecognizerArbiter::setLock(std::optional<SourceLanguage> l)
{
    enqueue([l = std::move(l)](DualRecognizerArbiter& a) { a.applyLock(l); });
}

void DualRecognizerArbiter::select(SourceLanguage l)
{
    enqueue([l = std::move(l)](DualRecognizerArbiter& a) { a.applySelect(l); });
}

const DualRecognizerArbiter::Side& DualRecognizerArbiter::side(const SourceLanguage& s) const
{
    return s == SourceLanguage::en() ? english_ : german_;
}

void DualRecognizerArbiter::attach()
{
    auto stored = control_->attach(weak_from_this());
    detector_.autoSwitch = stored.autoSwitch;
    detector_.lock = stored.lock;
    detector_.streak = 0;
    if (stored.lock && *stored.lock != detector_.current) detector_.current = *stored.lock;
    if (stored.lock && *stored.lock != leader_) leader_ = *stored.lock;
    control_->setCurrent(leader_);
}

void DualRecognizerArbiter::handle(const RecognitionEvent& event, const SourceLanguage& s)
{
    if (finished_) return;
    bool leads = s == leader_;
    Side& side = sideOf(s);
    if (const auto* p = std::get_if<RecognitionEvent::Partial>(&event.value)) {
        side.partials += 1;
        side.partialText = p->text;
        side.partialAt = p->at;
        if (p->languages) side.partialLanguages = p->languages;
        if (!side.partialFirstAt) side.partialFirstAt = p->at;
        int n = terminatorCount(p->text);
        if (leads) {
            auto t = dropWords(side.skipWords, p->text);
            if (!t.empty()) out_.yield(RecognitionEvent::partial(t, p->at));
            if (side.terminators < n) evaluate(false);
        } else {
            auto pending = static_cast<int>(side.pendingWords().size());
            auto leaderPending = static_cast<int>(sideOf(leader_).pendingWords().size());
            if (side.terminators < n && pending >= minWords_ && leaderPending >= minWords_)
                evaluate(false);
            else if (pending >= trailerWords_ && leaderPending < minWords_)
                evaluate(true);
        }
        side.terminators = n;
    } else if (const auto* f = std::get_if<RecognitionEvent::Final>(&event.value)) {
        side.finals += 1;
        if (f->languages) side.partialLanguages = f->languages;
        if (leads) {
            auto t = dropWords(side.skipWords, f->text);
            if (!t.empty()) {
                double start = (f->start <= side.skipFrom && side.skipWords > 0) ? side.skipFrom : f->start;
                out_.yield(RecognitionEvent::final(t, start, f->end));
            }
            side.coveredUntil = std::max(side.coveredUntil, f->end);
            side.lastFinalText = f->text;
            side.partialText = f->text;
            evaluate(false);
        }
        side.finalize(f->text);
    } else if (const auto* g = std::get_if<RecognitionEvent::Progress>(&event.value)) {
        // Only the leader's listening times the published text.
        if (leads) out_.yield(RecognitionEvent::progress(g->at));
    }
    // `ended` of a side: its stream's end is what counts (sideEnded).
}

void DualRecognizerArbiter::sideEnded(const SourceLanguage& s)
{
    sideOf(s).ended = true;
    if (german_.ended && english_.ended) finish();
}

void DualRecognizerArbiter::countDropped(const SourceLanguage& s) { sideOf(s).dropped += 1; }

void DualRecognizerArbiter::finish()
{
    if (finished_) return;
    finished_ = true;
    auto line =
        fmt::format("Spracherkennung de+en: {}/{} Finals, {}/{} Zwischenstände, {} Bewertungen, {} Wechsel",
                    german_.finals, english_.finals, german_.partials, english_.partials, evaluations_, switches_);
    if (german_.dropped > 0 || english_.dropped > 0)
        line += fmt::format(", {}/{} Chunks verworfen", german_.dropped, english_.dropped);
    log_(line);
    out_.yield(RecognitionEvent::ended());
    out_.finish();
}

void DualRecognizerArbiter::evaluate(bool force)
{
    if (!force && static_cast<int>(sideOf(leader_).pendingWords().size()) < minWords_) return;
    auto d = german_.pendingWords();
    auto e = english_.pendingWords();
    if (d.empty() && e.empty()) return;
    double ds = sideScore(german_, d, SourceLanguage::de());
    double es = sideScore(english_, e, SourceLanguage::en());
    for (Side* side : {&german_, &english_}) {
        side->carry.clear();
        side->evaluatedWords = static_cast<int>(SourceLanguageDetector::words(side->partialText).size());
        side->carryLanguages.clear();
        side->partialLanguages.reset();
    }
    double combined = std::clamp(ds + es, -1.0, 1.0);
    evaluations_ += 1;
    if (auto r = detector_.observe(combined)) {
        switchLeader(
            *r, fmt::format("Score {:+.2f} bei {:.1f} s", combined, std::max(german_.partialAt, english_.partialAt)));
    }
}

void DualRecognizerArbiter::switchLeader(const SourceLanguage& next, const std::string& reason)
{
    if (next == leader_) return;
    Side& o = sideOf(leader_);
    double a = o.partialAt;
    auto t = dropWords(o.skipWords, o.partialText);
    if (!t.empty() && t != o.lastFinalText) {
        double begin = o.partialFirstAt.value_or(o.partialAt);
        double floor = o.skipWords > 0 ? o.skipFrom : 0;
        double start = begin <= floor ? floor : begin;
        out_.yield(RecognitionEvent::final(t, start, o.partialAt));
        o.coveredUntil = std::max(o.coveredUntil, o.partialAt);
        o.finalize("");
        o.carry.clear();
        o.carryLanguages.clear();
        o.flushed = true;
    }
    Side& n = sideOf(next);
    double c = (n.partialAt - a > 1.0) ? o.coveredUntil : std::max(o.coveredUntil, n.partialAt);
    // The words of the new leader's utterance are taken as evenly spread over its partials'
    // times; those the cut-off already covers are left out.
    auto spoken = splitWords(n.partialText);
    int k = static_cast<int>(spoken.size());
    int skip = 0;
    double from = 0;
    if (k > 0 && n.partialFirstAt) {
        double f = *n.partialFirstAt;
        double step = k == 1 ? 0 : std::max(0.0, n.partialAt - f) / (k - 1);
        skip = k;
        for (int i = 0; i < k; ++i) {
            if (f + step * i >= c + step * 0.5) {
                skip = i;
                break;
            }
        }
        if (skip > 0) from = std::max(c, f + step * (skip - 1));
    }
    n.skipWords = skip;
    n.skipFrom = from;
    n.carry.clear();
    n.evaluatedWords = static_cast<int>(SourceLanguageDetector::words(n.partialText).size());
    n.carryLanguages.clear();
    n.partialLanguages.reset();
    switches_ += 1;
    log_("Quellsprache: " + leader_.rawValue + " → " + next.rawValue + " (" + reason + ")");
    leader_ = next;
    control_->record(next, c);
    if (onSourceChange_) onSourceChange_(next);
}

void DualRecognizerArbiter::applyAuto(bool on)
{
    detector_.autoSwitch = on;
    log_(std::string("Spracherkennung: Automatik ") + (on ? "an" : "aus"));
}

void DualRecognizerArbiter::applyLock(const std::optional<SourceLanguage>& l)
{
    detector_.lock = l;
    detector_.streak = 0;
    if (l && *l != detector_.current) {
        detector_.current = *l;
        switchLeader(*l, "Sperre");
    }
    log_("Spracherkennung: Sperre " + (l ? l->rawValue : std::string("aus")));
}

void DualRecognizerArbiter::applySelect(const SourceLanguage& l)
{
    detector_.streak = 0;
    if (l != detector_.current) {
        detector_.current = l;
        switchLeader(l, "manuell");
    }
}

} // namespace kelvane
