#pragma once

// A scripted service fed through the cue coordinator: a running order and a script of
// JSON lines ({"t": seconds from the start, and one of "partial", "satz", "stimme", "erlaubt",
// "leinwand", "countdown", "ton", "gezeigt", "ende"}), run on a manual clock with the ticker's
// step called directly for every whole second. The test of the golden cue sequence and the
// replay benchmarks share it.

#include <algorithm>
#include <cstdint>
#include <filesystem>
#include <fstream>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include <boost/asio/io_context.hpp>
#include <boost/asio/strand.hpp>

#include "core/bible/BibleReferenceParser.hpp"
#include "core/cues/CueCoordinator.hpp"
#include "core/util/JSON.hpp"
#include "fakes/FakeCueDirector.hpp"
#include "fakes/FakeLookahead.hpp"
#include "fakes/ManualClock.hpp"

namespace kelvane::test {

class CueReplay {
public:
    static constexpr double start = 1'700'000'000.0;

    struct Options {
        // The look-ahead and director stand-ins answer; without them no request is sent.
        bool fakeClients = false;
        // Only the count of emitted cues is kept (the long replays of the benchmarks).
        bool countOnly = false;
    };

    // The sound classifier's window: one "ton" sample each this many seconds.
    static constexpr double audioStep = 1.5;

    // A "ton" line with "bis" stands for one sample every `audioStep` seconds from "t" up to
    // (not including) "bis", as the classifier delivers them; the lines come out in time order.
    static std::vector<JSON> loadScript(const std::filesystem::path& path)
    {
        std::vector<JSON> out;
        std::ifstream in(path);
        std::string line;
        while (std::getline(in, line)) {
            if (line.empty()) continue;
            JSON e = JSON::parse(line);
            const auto* untilField = json::member(e, "bis");
            if (!untilField || !e.contains("ton")) {
                out.push_back(std::move(e));
                continue;
            }
            const double from = e.at("t").get<double>(), until = untilField->get<double>();
            for (int i = 0; from + i * audioStep < until; ++i)
                out.push_back(JSON{{"t", from + i * audioStep}, {"ton", e.at("ton")}});
        }
        std::stable_sort(out.begin(), out.end(), [](const JSON& a, const JSON& b) {
            return a.at("t").get<double>() < b.at("t").get<double>();
        });
        return out;
    }

    static RunningOrder loadRunningOrder(const std::filesystem::path& path)
    {
        std::ifstream in(path);
        const std::string text((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
        return RunningOrder::parse(text, start).runningOrder;
    }

    // The German wording of the two verses the scripts read; other passages have none.
    static std::optional<std::string> verseText(const BibleReference& r)
    {
        if (r.chapter != 3 || !r.verseStart) return std::nullopt;
        if (*r.verseStart == 16)
            return "Denn also hat Gott die Welt geliebt, dass er seinen eingeborenen Sohn gab, damit alle, die an "
                   "ihn glauben, nicht verloren werden, sondern das ewige Leben haben.";
        if (*r.verseStart == 17)
            return "Denn Gott hat seinen Sohn nicht in die Welt gesandt, dass er die Welt richte, sondern dass die "
                   "Welt durch ihn gerettet werde.";
        return std::nullopt;
    }

    CueReplay(RunningOrder runningOrder, Options options)
        : options_(options), strand_(boost::asio::make_strand(io_)), clock_(std::make_shared<ManualClock>(start))
    {
        LookaheadClientPtr client;
        CueDirectorClientPtr cueDirector;
        if (options.fakeClients) {
            // No request logs: nothing reads them here, and they keep every request of a replay
            // without limit, which the memory benchmark would count as the product's.
            FakeLookahead lookahead(runningOrder, &CueReplay::verseText, nullptr);
            client = std::make_shared<FakeLookahead>(lookahead);
            cueDirector = std::make_shared<FakeCueDirector>(runningOrder, nullptr, lookahead);
        }
        CueCoordinator::Callbacks callbacks;
        callbacks.onCue = [this](const Cue& c) {
            ++count_;
            if (!options_.countOnly) cues_.push_back(c);
        };
        LookaheadSettings settings;
        settings.enabled = options.fakeClients;
        settings.cueDirectorThinker = options.fakeClients;
        coordinator_ = CueCoordinator::create(strand_, settings, std::move(runningOrder), std::move(client),
                                              std::move(cueDirector), clock_, &CueReplay::verseText, nullptr,
                                              std::move(callbacks));
    }

    ~CueReplay()
    {
        coordinator_->stop();
        settle();
    }

    // Feeds the events, `offset` seconds later than they say.
    void run(const std::vector<JSON>& events, double offset = 0)
    {
        for (const auto& e : events) {
            const double at = offset + e.at("t").get<double>();
            tickUntil(at);
            clock_->set(start + at);
            feed(e);
            settle();
        }
    }

    const std::vector<Cue>& cues() const { return cues_; }
    std::int64_t count() const { return count_; }
    CueCoordinator& coordinator() { return *coordinator_; }
    const CueLog& log() const { return *coordinator_->log(); }

    // One JSON line per emitted cue, in emit order, its time counted from the start.
    std::string cueLines() const
    {
        std::string out;
        for (const auto& c : cues_) {
            JSON j = c;
            j["t"] = std::round((c.t - start) * 1000) / 1000;
            out += j.dump() + "\n";
        }
        return out;
    }

    // The look-ahead's and the director's feed entries (not the cues), one JSON line each.
    std::string feedLines() const
    {
        std::string out;
        for (const auto& e : coordinator_->log()->reasoning()->recent(10000)) {
            if (e.art == ReasoningEntry::Kind::cue) continue;
            JSON j = e;
            j.erase("n");
            j["t"] = std::round((e.t - start) * 1000) / 1000;
            out += j.dump() + "\n";
        }
        return out;
    }

private:
    void settle()
    {
        io_.restart();
        io_.poll();
    }

    void tickUntil(double at)
    {
        while (lastTick_ + 1 <= at) {
            lastTick_ += 1;
            clock_->set(start + lastTick_);
            coordinator_->tick();
            settle();
        }
    }

    void feed(const JSON& e)
    {
        auto& c = *coordinator_;
        if (const auto* v = json::member(e, "erlaubt")) {
            allowed_ = v->get<bool>();
            c.setAllowed(allowed_);
        }
        if (const auto* v = json::member(e, "partial")) c.partial(v->get<std::string>(), allowed_);
        if (const auto* v = json::member(e, "satz")) {
            const auto text = v->get<std::string>();
            std::optional<BibleReference> quote;
            if (const auto* z = json::member(e, "zitat"))
                if (auto found = BibleReferenceParser::references(z->get<std::string>()); !found.empty())
                    quote = found.front();
            c.sentence(++seq_, text, BibleReferenceParser::references(text), quote, allowed_);
        }
        if (const auto* v = json::member(e, "stimme")) c.voice(v->get<std::string>(), allowed_);
        if (const auto* v = json::member(e, "ton")) c.sound(v->at("gesang").get<bool>(), v->at("rede").get<bool>());
        if (const auto* v = json::member(e, "countdown")) {
            std::optional<CountdownState> countdownState;
            if (!v->is_null()) {
                JSON j = *v;
                j["t"] = clock_->now();
                countdownState = j.get<CountdownState>();
            }
            c.countdown(countdownState);
        }
        if (e.contains("leinwand")) {
            const JSON& v = e.at("leinwand");
            std::optional<ScreenSlide> slide;
            if (!v.is_null()) {
                JSON j = v;
                if (!j.contains("quelle")) j["quelle"] = "api";
                if (!j.contains("confidence")) j["confidence"] = 1.0;
                if (!j.contains("references")) {
                    auto refs = BibleReferenceParser::references(j.at("text").get<std::string>());
                    for (auto& r : BibleReferenceParser::referencesInFileName(j.at("label").get<std::string>()))
                        refs.push_back(std::move(r));
                    j["references"] = refs;
                }
                slide = j.get<ScreenSlide>();
            }
            c.screen(slide, allowed_);
        }
        if (const auto* v = json::member(e, "gezeigt")) {
            std::optional<std::string> part;
            if (const auto* p = json::member(*v, "teil")) part = p->get<std::string>();
            c.markShown(v->at("id").get<std::string>(), part);
        }
    }

    Options options_;
    boost::asio::io_context io_;
    boost::asio::any_io_executor strand_;
    std::shared_ptr<ManualClock> clock_;
    CueCoordinatorPtr coordinator_;
    std::vector<Cue> cues_;
    std::int64_t count_ = 0;
    std::int64_t seq_ = 0;
    double lastTick_ = 0;
    bool allowed_ = false;
};

} // namespace kelvane::test
