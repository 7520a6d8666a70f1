#pragma once

// The user glossary as a whole, read and replaced; the admin page, the API, the coupled apps
// and the show-control glossary command share it.

#include <memory>
#include <vector>

#include <boost/asio/awaitable.hpp>

#include "core/text/GlossaryEntry.hpp"

namespace kelvane {

class GlossaryController {
public:
    template <class T> using Task = boost::asio::awaitable<T>;

    virtual ~GlossaryController() = default;

    virtual Task<std::vector<GlossaryEntry>> glossary() = 0;
    virtual Task<void> setGlossary(std::vector<GlossaryEntry> entries) = 0;
};

using GlossaryControllerPtr = std::shared_ptr<GlossaryController>;

} // namespace kelvane
