#pragma once

// DNS-SD through the Avahi daemon (avahi-client on the system bus). One threaded poll runs the
// client; registrations are entry groups, one per interface; a browse keeps the complete
// result set of its type (instance name -> interfaces seen, TXT record and IPv4 address from
// one resolver per instance) and hands it over after every change. Without a daemon the client
// waits for one (AVAHI_CLIENT_NO_FAIL): registrations and browses made meanwhile do nothing.
//
// Thread safety: public calls take the poll's lock; callbacks run on the poll thread, where
// they are marked so that calls made from inside them do not take the lock again.

#include <memory>

#include "core/coupling/DnsSd.hpp"

namespace kelvane {

// None when the threaded poll cannot be made.
DnsSdPtr makeAvahiDnsSd();

} // namespace kelvane
