/*
 * Reads one received message by its "type" text into the matching case. read() parses the bytes,
 * takes the fields through the platform readers and wraps the result with platformCase(). Where a
 * required field is missing, it returns a default message, which holds Unknown; optional fields
 * stay empty or take a default.
 */
#include "core/platform_client/PlatformMessage.hpp"

#include "core/platform_client/PlatformJSON.hpp"
#include "core/text/Text.hpp"
#include "core/util/JSON.hpp"

namespace kelvane {

namespace {

PlatformMessage platformCase(auto value) { return PlatformMessage{std::move(value)}; }

// Comparing byte sizes is enough, because head is a prefix of text. With limit 300 and the mark
// wanted, 300 graphemes pass unchanged, while 305 become the first 299 plus "…", again 300.
std::string platformShortened(std::string text, std::size_t limit, bool characters)
{
    const std::string_view head = text::prefixGraphemes(text, limit);
    if (head.size() == text.size()) return text;
    if (!characters) return std::string(head);
    return std::string(text::prefixGraphemes(text, limit - 1)) + "…";
}

PlatformMessage platformScheduleNotice(const JSON& m)
{
    auto art = platform::text(m, "art");
    if (!art) return {};
    ScheduleNotice z;
    z.art = std::move(*art);
    z.end = platform::datum(m, "ende");
    if (const JSON* list = platform::member(m, "verlaengern"); list && list->is_array()) {
        for (const auto& element : *list) {
            if (!element.is_number()) continue;
            // A value that does not fit drops only itself, not the list. Fractions are cut first,
            // so 15.9 counts as 15.
            auto minutes = platform::integer(element);
            if (minutes && (*minutes == 15 || *minutes == 30)) z.extend.push_back(*minutes);
        }
    }
    z.endTimeOfDay = platform::text(m, "endeUhrzeit");
    z.text = platform::text(m, "text");
    return platformCase(PlatformMessage::Schedule{std::move(z)});
}

} // namespace

PlatformMessage PlatformMessage::read(std::string_view bytes)
{
    auto parsed = platform::parse(bytes);
    if (!parsed || !parsed->is_object()) return {};
    const JSON& m = *parsed;
    auto type = platform::text(m, "type");
    if (!type) return {};

    if (*type == "bereit") {
        Ready b;
        // A missing "zustand" is an empty optional, which compares unequal, so running stays
        // false.
        if (const JSON* runningObject = platform::objectField(m, "laufend"))
            b.running = platform::text(*runningObject, "zustand") == "laeuft";
        if (const JSON* congregation = platform::objectField(m, "gemeinde"))
            b.congregation = platform::text(*congregation, "name");
        b.interpreter = platform::flag(m, "dolmetscher").value_or(false);
        return platformCase(b);
    }
    if (*type == "status") return platformCase(Status{PlatformStatus::read(m)});
    if (*type == "satz") {
        auto language = platform::text(m, "sprache");
        auto text = platform::text(m, "text");
        // An empty sentence text is accepted here, whereas the "waechter" case below refuses one.
        if (!language || !text) return {};
        return platformCase(Sentence{std::move(*language), std::move(*text)});
    }
    // An error is never lost for lack of fields: without code and message it still arrives with
    // the standard ones.
    if (*type == "fehler")
        return platformCase(Error{
            platformShortened(platform::text(m, "code").value_or("fehler"), codeLimit, false),
            platformShortened(platform::text(m, "nachricht").value_or(std::string(errorStandard)), textLimit, true)});
    if (*type == "uebernommen")
        return platformCase(TakenOver{
            platformShortened(platform::text(m, "nachricht").value_or(std::string(adoptedStandard)), textLimit, true)});
    if (*type == "waechter") {
        auto text = platform::text(m, "text");
        if (!text || text->empty()) return {};
        return platformCase(Watchdog{platform::text(m, "art").value_or(""), std::move(*text)});
    }
    if (*type == "zeitplan") return platformScheduleNotice(m);
    if (*type == "pong") return platformCase(Pong{});
    // A type not matched above ends as Unknown.
    return {};
}

} // namespace kelvane
