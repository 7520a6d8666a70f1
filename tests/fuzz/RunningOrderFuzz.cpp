// The running-order import over any bytes; an accepted order goes through its stored form and
// the derived texts, and a slide made of the same bytes is matched against it.

#include <set>

#include "FuzzSupport.hpp"
#include "core/running_order/Outline.hpp"
#include "core/running_order/RunningOrder.hpp"
#include "core/running_order/RunningOrderStore.hpp"
#include "core/running_order/ScreenMatcher.hpp"
#include "core/text/Text.hpp"
#include "core/util/JSON.hpp"

using namespace kelvane;

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size)
{
    const auto all = fuzz::text(data, size);
    (void)RunningOrder::fold(all);
    (void)Outline::marker(all);
    RunningOrder::Parsed parsed;
    try {
        parsed = RunningOrder::parse(all, 1);
    } catch (const RunningOrder::Error&) {
        return 0;
    }
    const RunningOrder& order = parsed.runningOrder;
    fuzz::check(order.entries.size() <= RunningOrder::maxEntries, "more entries than the limit");
    std::set<std::string> ids;
    for (const auto& e : order.entries) {
        fuzz::check(ids.insert(e.id).second, "an id twice");
        fuzz::check(text::graphemeCount(e.id) <= RunningOrder::maxIDLength, "an id too long");
        if (e.text) fuzz::check(text::graphemeCount(*e.text) <= 2000, "a text too long");
        if (e.parts)
            for (const auto& t : *e.parts) fuzz::check(ids.insert(t.id).second, "a part id twice");
    }
    const std::string stored = RunningOrderStore::encode(order);
    fuzz::check(json::parse(stored).get<RunningOrder>() == order, "the stored form reads back different");
    (void)order.readAlongTexts();
    (void)order.compactLines(nullptr, 12);
    (void)order.headingNumbers();
    ScreenSlide slide;
    slide.text = std::string(all.substr(0, 400));
    slide.label = slide.text;
    fuzz::check(ScreenMatcher::candidates(slide, order).size() <= 3, "more than three matches");
    return 0;
}
