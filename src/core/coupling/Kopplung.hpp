#pragma once

// The coupling store with the pairing password shared with the sibling applications. The
// coupling itself is not built yet: the store holds no password, derives no key, and every
// change is refused with "Kopplung nicht verfügbar". The engine keeps one for its whole life
// and hands it on, so the real store later takes its place without a change of the owners.
//
// Thread safety: immutable.

#include <memory>
#include <optional>
#include <string>
#include <string_view>

namespace kelvane {

class Kopplung {
public:
    static constexpr std::string_view nichtVerfuegbar = "Kopplung nicht verfügbar";

    bool verfuegbar() const { return false; }
    bool passwortGesetzt() const { return false; }
    // The check code of the stored password; none while none is stored.
    std::optional<std::string> pruefzeichen() const { return std::nullopt; }
};

using KopplungPtr = std::shared_ptr<Kopplung>;

} // namespace kelvane
