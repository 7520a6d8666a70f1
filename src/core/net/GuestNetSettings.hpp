#pragma once

#include <string>
#include <vector>

#include "core/net/IPNetwork.hpp"
#include "core/util/JSONFwd.hpp"

namespace kelvane {

// Guest separation as the technician stores it: phones on the guest network get the
// visitor page only. Stored inside the application settings under "guestNet".
struct GuestNetSettings {
    bool enabled = false;
    // "interface": the network of one of the machine's interfaces; "range": a list of IP ranges.
    std::string mode = "interface";
    // Name of the interface attached to the guest network (interface mode).
    std::string interface;
    // That interface's guest network in normalized CIDR text; empty: whatever single
    // network the interface has at the moment.
    std::string interfaceNetwork;
    // Guest ranges in normalized CIDR text (range mode).
    std::vector<std::string> ranges;

    bool operator==(const GuestNetSettings&) const = default;

    // Range mode: every readable entry of `ranges`; otherwise `interfaceNetwork` when it is
    // readable. Unreadable texts (only a hand-edited file has them) are skipped.
    std::vector<IPNetwork> storedNetworks() const;

    // The admin page's "guestNet" object applied to `current`, validated as a whole: either
    // every member passes or GuestNetError names the first that does not. Members of another
    // JSON type than expected are ignored, except "ranges".
    static GuestNetSettings merged(const GuestNetSettings& current, const JSON& patch);
};

// All five keys are always written.
void to_json(JSON& j, const GuestNetSettings& s);
// Each key may be missing or null (default); a value of another JSON type fails the block.
// Nothing is validated here.
void from_json(const JSON& j, GuestNetSettings& s);

} // namespace kelvane
