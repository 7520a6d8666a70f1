#pragma once

// The user glossary as a whole, read and replaced; the admin page, the API, the coupled apps
// and the show-control glossary command share it. Besides, the entries the session proposes for
// it (by default refused, as by a session without suggestions).

#include <cstdint>
#include <memory>
#include <string>
#include <vector>

#include <boost/asio/awaitable.hpp>

#include "core/text/GlossaryEntry.hpp"

namespace kelvane {

class GlossaryController {
public:
    template <class T> using Task = boost::asio::awaitable<T>;
    using Bytes = std::string;

    virtual ~GlossaryController() = default;

    virtual Task<std::vector<GlossaryEntry>> glossary() = 0;
    virtual Task<void> setGlossary(std::vector<GlossaryEntry> entries) = 0;
    // Proposed glossary entries (names, terms, mishearings) from the running session and the
    // newest `sessions` recordings, as one JSON object; minCount is the fewest occurrences of a
    // name or term. Both are clamped by the implementation.
    virtual Task<Bytes> glossarySuggestions(std::int64_t sessions, std::int64_t minCount);
};

using GlossaryControllerPtr = std::shared_ptr<GlossaryController>;

} // namespace kelvane
