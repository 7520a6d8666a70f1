#pragma once

// The Bible list and upload of the admin pages. The web server finds this role in the
// session's role table on every request: a session without Bible support (the mock session)
// leaves its slot empty.

#include <string>

#include <boost/asio/awaitable.hpp>

namespace kelvane {

class BibleController {
public:
    virtual ~BibleController() = default;

    // The installed Bibles as a JSON array ("language", "translation", "license", "source",
    // "verses" when known, "bundled"); never fails.
    virtual boost::asio::awaitable<std::string> biblesJSON() = 0;
    // Stores `data` as the Bible of `language` and answers the new list. A code or file the
    // store refuses is ControllerError::badRequest with the store's German text.
    virtual boost::asio::awaitable<std::string> importBible(std::string language, std::string data) = 0;
};

} // namespace kelvane
