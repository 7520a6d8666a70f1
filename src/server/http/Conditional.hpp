#pragma once

// Conditional GET and HEAD (RFC 9110, 13.1.2 and 13.1.3): a phone that still holds a file
// asks whether it changed, and gets 304 without the body when it did not.

#include <ctime>
#include <optional>
#include <string>
#include <string_view>

namespace kelvane {

// Whether a reply with this entity tag and modification date (either may be empty) is not
// modified for a request with these fields. If-None-Match decides when present ("*" or one
// of its tags, compared weakly); else If-Modified-Since, when it is a date in the IMF-fixdate
// form, at or after the modification date.
bool notModified(std::optional<std::string_view> ifNoneMatch, std::optional<std::string_view> ifModifiedSince,
                 std::string_view entityTag, std::string_view lastModified);

// "Sun, 06 Nov 1994 08:49:37 GMT".
std::string httpDate(std::time_t time);
// The IMF-fixdate form only (as every current client sends); none for anything else.
std::optional<std::time_t> parseHTTPDate(std::string_view text);

} // namespace kelvane
