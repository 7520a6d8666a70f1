/*
 * Judges from lookups and probes made elsewhere whether an address leads to this computer, and
 * words the result in German. evaluate() reduces the findings to a status, note() gives it a short
 * label, and hint() turns a failing domain's status into advice, with another address if there is
 * one. macAddress() then reads that hint to choose the address for guests. Nothing is kept between
 * calls.
 */
#include "engine/online/AddressCheck.hpp"

#include <algorithm>

namespace kelvane {

AddressStatus AddressCheck::evaluate(AddressKind kind, const std::vector<std::string>& resolved,
                                     const std::vector<std::string>& own, std::optional<bool> httpOK)
{
    using C = AddressStatus::Case;
    // A probe without a result counts as no answer.
    const bool answered = httpOK.value_or(false);
    switch (kind) {
    // Decided by the probe alone; neither address list is looked at.
    case AddressKind::interface: return AddressStatus::of(answered ? C::reachable : C::noAnswer);
    case AddressKind::online: return AddressStatus::of(C::unknown);
    case AddressKind::domain:
    case AddressKind::mdns: break;
    }
    // Tested before the lookup result, so a computer without a network is reported as that and not
    // as a DNS failure.
    if (own.empty()) return AddressStatus::of(C::noNetwork);
    if (resolved.empty()) return AddressStatus::of(C::noDNS);
    // One shared address is enough: resolved {A, B} with own {B} matches, and the probe then
    // decides.
    for (const auto& r : resolved)
        if (std::find(own.begin(), own.end(), r) != own.end())
            return AddressStatus::of(answered ? C::reachable : C::noAnswer);
    // Both lists have an entry here, so front() is valid. The probe is ignored: an answer from a
    // foreign address doesn't make this computer reachable.
    return AddressStatus::otherIP(resolved.front(), own.front());
}

std::string AddressCheck::note(const AddressStatus& status)
{
    using C = AddressStatus::Case;
    switch (status.value) {
    case C::otherIP:
        return "löst auf eine andere IP auf (" + status.resolved + ") \u2013 dieser Computer hat " + status.own;
    case C::unknown: return "";
    case C::reachable: return "erreichbar";
    case C::noDNS: return "hier nicht auflösbar";
    case C::noAnswer: return "keine Antwort";
    case C::noNetwork: return "kein Netzwerk";
    }
    return "";
}

std::optional<AddressHint> AddressCheck::hint(const std::optional<AddressEntry>& domain, const AddressStatus& status,
                                              const std::optional<std::string>& alternative)
{
    using C = AddressStatus::Case;
    if (!domain || status.value == C::unknown || status.value == C::reachable) return std::nullopt;
    // Returns before `alternative` is considered, so this hint carries no address even if one was
    // passed.
    if (status.value == C::noNetwork)
        return AddressHint{AddressHint::Severity::error,
                           "Dieser Computer hat keine Netzwerkadresse \u2013 Kabel oder WLAN prüfen.", std::nullopt};
    const std::string& host = domain->host;
    std::string text;
    switch (status.value) {
    case C::noDNS:
        text = host + " lässt sich in diesem Netz nicht auflösen \u2013 du bist vermutlich nicht im Produktionsnetz "
                      "der Gemeinde oder ohne Internet.";
        break;
    case C::noAnswer:
        text = host + " zeigt auf diesen Computer, aber der Server antwortet dort nicht (Firewall oder Port?).";
        break;
    // Only otherIP gets here; the other cases returned above or have their own branch.
    default:
        text =
            host + " zeigt auf " + status.resolved + ", dieser Computer ist " + status.own +
            " \u2013 du bist vermutlich nicht im Produktionsnetz der Gemeinde (oder der Computer hat eine andere IP).";
        break;
    }
    // The sentence ends in a colon because the address isn't part of the text but travels in the
    // hint's third field. With it the hint is a warning, without it an error.
    if (alternative) text += " Handys im selben Netz erreichen die App über:";
    return AddressHint{alternative ? AddressHint::Severity::warning : AddressHint::Severity::error, text, alternative};
}

AddressCheck::GuestAddress AddressCheck::macAddress(const std::string& guests, const std::optional<AddressHint>& hint)
{
    // The flag is true only for a real swap: a missing or empty alternative, or one equal to
    // `guests`, returns `guests` with false.
    if (hint && hint->alternativeURL && !hint->alternativeURL->empty() && *hint->alternativeURL != guests)
        return {*hint->alternativeURL, true};
    return {guests, false};
}

} // namespace kelvane
