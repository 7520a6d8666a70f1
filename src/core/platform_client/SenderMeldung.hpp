#pragma once

// The platform's notice that this computer must not send: the service was taken over on the
// website, or another device is already sending for the congregation.

#include <optional>
#include <string>
#include <string_view>

#include "core/util/JSONFwd.hpp"

namespace kelvane {

struct SenderMeldung {
    enum class Art {
        uebernommen, // taken over on the website; this computer no longer sends
        senderAktiv, // another device is sending
    };

    // The notification under which a SenderMeldung is posted as the object.
    static constexpr std::string_view notificationName = "KF.SenderMeldung";

    Art art = Art::senderAktiv;
    // The finished German notice.
    std::string text;

    static SenderMeldung uebernommen(std::string text) { return {Art::uebernommen, std::move(text)}; }
    static SenderMeldung senderAktiv(std::string text) { return {Art::senderAktiv, std::move(text)}; }

    // The notice a parsed reply carries, or nothing; never fails.
    static std::optional<SenderMeldung> lesen(const JSON& value);
    // The same for reply bytes: nothing unless they are JSON with an array or object on top.
    static std::optional<SenderMeldung> lesen(std::string_view bytes);

    bool operator==(const SenderMeldung&) const = default;
};

} // namespace kelvane
