#pragma once

#include <algorithm>
#include <cstdint>
#include <initializer_list>
#include <map>
#include <memory>
#include <string>
#include <vector>

#include "core/records/SourceLanguage.hpp"

namespace kelvane {

// Sentence numbers, sorted; a copy shares them, so every phone that joined from the same
// backlog holds one list.
class SeqSet {
public:
    SeqSet() = default;
    SeqSet(std::initializer_list<std::int64_t> seqs) : SeqSet(std::vector<std::int64_t>(seqs)) {}
    explicit SeqSet(std::vector<std::int64_t> seqs)
    {
        std::sort(seqs.begin(), seqs.end());
        seqs.erase(std::unique(seqs.begin(), seqs.end()), seqs.end());
        if (!seqs.empty()) seqs_ = std::make_shared<const std::vector<std::int64_t>>(std::move(seqs));
    }
    bool contains(std::int64_t seq) const { return seqs_ && std::binary_search(seqs_->begin(), seqs_->end(), seq); }
    std::size_t size() const { return seqs_ ? seqs_->size() : 0; }
    bool empty() const { return size() == 0; }

private:
    std::shared_ptr<const std::vector<std::int64_t>> seqs_;
};

// When each sentence was spoken, noted once for all visitors as its event went out, with
// the number of the hand-out that carried it: a visitor who joined before that hand-out saw
// the sentence and dates its translations with its time, like a connection of its own would.
class SentenceTimes {
public:
    void note(std::int64_t seq, double t, std::uint64_t handOut)
    {
        times_[seq] = Entry{t, handOut};
        if (times_.size() > 300) {
            const auto keepAbove = seq - 200;
            std::erase_if(times_, [&](const auto& kv) { return kv.first <= keepAbove; });
        }
    }
    // The sentence's time for a visitor who joined at hand-out `joinedAt`; `otherwise` when it
    // never saw the sentence.
    double timeFor(std::int64_t seq, std::uint64_t joinedAt, double otherwise) const
    {
        auto it = times_.find(seq);
        return it == times_.end() || it->second.handOut <= joinedAt ? otherwise : it->second.t;
    }

private:
    struct Entry {
        double t;
        std::uint64_t handOut;
    };
    std::map<std::int64_t, Entry> times_;
};

// What one visitor connection knows while it renders events for its language.
struct VisitorState {
    std::string language;
    // The sermon language this visitor last heard of.
    SourceLanguage source;
    // Whether this visitor was last told that audio exists for its language.
    bool audio = false;
    // Whether this visitor was last told that its language gets the untranslated sermon text.
    bool untranslated = false;
    // Sentences the backlog delivered; never sent again, never pruned.
    SeqSet sent;
    // When each sentence was spoken, as this connection saw it; the time of later translations.
    // Unused where `sharedTimes` is set.
    std::map<std::int64_t, double> times;
    // Times noted once for every visitor (the fan-out's), read with the hand-out this visitor
    // joined at; the fan-out's lock guards both.
    const SentenceTimes* sharedTimes = nullptr;
    std::uint64_t joinedAt = 0;
};

} // namespace kelvane
