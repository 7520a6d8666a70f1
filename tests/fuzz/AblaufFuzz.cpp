// The running-order import over any bytes; an accepted order goes through its stored form and
// the derived texts, and a slide made of the same bytes is matched against it.

#include <set>

#include "FuzzSupport.hpp"
#include "core/ablauf/Ablauf.hpp"
#include "core/ablauf/AblaufStore.hpp"
#include "core/ablauf/Gliederung.hpp"
#include "core/ablauf/LeinwandAbgleich.hpp"
#include "core/text/Text.hpp"
#include "core/util/JSON.hpp"

using namespace kelvane;

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size)
{
    const auto all = fuzz::text(data, size);
    (void)Ablauf::fold(all);
    (void)Gliederung::marker(all);
    Ablauf::Parsed parsed;
    try {
        parsed = Ablauf::parse(all, 1);
    } catch (const Ablauf::Fehler&) {
        return 0;
    }
    const Ablauf& order = parsed.ablauf;
    fuzz::check(order.eintraege.size() <= Ablauf::maxEntries, "more entries than the limit");
    std::set<std::string> ids;
    for (const auto& e : order.eintraege) {
        fuzz::check(ids.insert(e.id).second, "an id twice");
        fuzz::check(text::graphemeCount(e.id) <= Ablauf::maxIDLength, "an id too long");
        if (e.text) fuzz::check(text::graphemeCount(*e.text) <= 2000, "a text too long");
        if (e.teile)
            for (const auto& t : *e.teile) fuzz::check(ids.insert(t.id).second, "a part id twice");
    }
    const std::string stored = AblaufStore::encode(order);
    fuzz::check(json::parse(stored).get<Ablauf>() == order, "the stored form reads back different");
    (void)order.mitleseTexte();
    (void)order.compactLines(nullptr, 12);
    (void)order.ueberschriftNummern();
    LeinwandFolie slide;
    slide.text = std::string(all.substr(0, 400));
    slide.label = slide.text;
    fuzz::check(LeinwandAbgleich::kandidaten(slide, order).size() <= 3, "more than three matches");
    return 0;
}
