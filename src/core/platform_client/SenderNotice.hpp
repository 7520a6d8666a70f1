#pragma once

// The platform's notice that this computer must not send: the service was taken over on the
// website, or another device is already sending for the congregation.

#include <optional>
#include <string>
#include <string_view>

#include "core/util/JSONFwd.hpp"

namespace kelvane {

struct SenderNotice {
    enum class Kind {
        adopted,      // taken over on the website; this computer no longer sends
        senderActive, // another device is sending
    };

    // The notification under which a SenderNotice is posted as the object.
    static constexpr std::string_view notificationName = "KF.SenderMeldung";

    Kind art = Kind::senderActive;
    // The finished German notice.
    std::string text;

    static SenderNotice adopted(std::string text) { return {Kind::adopted, std::move(text)}; }
    static SenderNotice senderActive(std::string text) { return {Kind::senderActive, std::move(text)}; }

    // The notice a parsed reply carries, or nothing; never fails.
    static std::optional<SenderNotice> read(const JSON& value);
    // The same for reply bytes: nothing unless they are JSON with an array or object on top.
    static std::optional<SenderNotice> read(std::string_view bytes);

    bool operator==(const SenderNotice&) const = default;
};

} // namespace kelvane
