#include "core/propresenter/ProPresenterDecoding.hpp"

#include <charconv>
#include <cmath>

#include "core/propresenter/ProPresenterError.hpp"
#include "core/text/Text.hpp"
#include "core/util/JSON.hpp"

namespace kelvane {

namespace {

JSON ppParse(std::string_view body)
{
    try {
        return JSON::parse(body);
    } catch (const JSON::exception&) {
        throw ProPresenterError::badResponse();
    }
}

// A typed reply's member: absent (missing or null) gives nullptr, a value of another JSON type
// makes the whole reply unreadable.
enum class PPType { string, object, array, integer, boolean };

bool ppHasType(const JSON& v, PPType type)
{
    switch (type) {
    case PPType::string: return v.is_string();
    case PPType::object: return v.is_object();
    case PPType::array: return v.is_array();
    case PPType::integer:
        return v.is_number_integer() || v.is_number_unsigned() ||
               (v.is_number_float() && std::isfinite(v.get<double>()) &&
                std::floor(v.get<double>()) == v.get<double>());
    case PPType::boolean: return v.is_boolean();
    }
    return false;
}

const JSON* ppOptional(const JSON& object, std::string_view key, PPType type)
{
    if (!object.is_object()) throw ProPresenterError::badResponse();
    auto it = object.find(key);
    if (it == object.end() || it->is_null()) return nullptr;
    if (!ppHasType(*it, type)) throw ProPresenterError::badResponse();
    return &*it;
}

const JSON& ppRequired(const JSON& object, std::string_view key, PPType type)
{
    const JSON* v = ppOptional(object, key, type);
    if (!v) throw ProPresenterError::badResponse();
    return *v;
}

std::optional<std::string> ppOptionalString(const JSON& object, std::string_view key)
{
    if (const JSON* v = ppOptional(object, key, PPType::string)) return v->get<std::string>();
    return std::nullopt;
}

std::string ppString(const JSON& object, std::string_view key)
{
    return ppRequired(object, key, PPType::string).get<std::string>();
}

std::int64_t ppInteger(const JSON& v)
{
    if (v.is_number_integer()) return v.get<std::int64_t>();
    if (v.is_number_unsigned()) return static_cast<std::int64_t>(v.get<std::uint64_t>());
    return static_cast<std::int64_t>(v.get<double>());
}

void ppWalkPlaylists(const JSON& nodes, std::vector<ProPresenterPlaylist>& out)
{
    if (!nodes.is_array()) throw ProPresenterError::badResponse();
    for (const auto& node : nodes) {
        if (!node.is_object()) throw ProPresenterError::badResponse();
        const JSON* id = ppOptional(node, "id", PPType::object);
        std::optional<ProPresenterPlaylist> own;
        if (id) own = ProPresenterPlaylist{ppString(*id, "uuid"), ppString(*id, "name")};
        const auto fieldType = ppOptionalString(node, "field_type");
        if (own && fieldType == "playlist") out.push_back(std::move(*own));
        if (const JSON* children = ppOptional(node, "children", PPType::array)) ppWalkPlaylists(*children, out);
    }
}

std::optional<ProPresenterSlideIndex> ppSlideIndexOf(const JSON& reply)
{
    const JSON* entry = ppOptional(reply, "presentation_index", PPType::object);
    const JSON* fallback = ppOptional(reply, "presentation", PPType::object);
    // Both are read, so a malformed one of either makes the reply unreadable.
    std::optional<ProPresenterSlideIndex> chosen;
    for (const JSON* e : {fallback, entry}) {
        if (!e) continue;
        const auto index = ppInteger(ppRequired(*e, "index", PPType::integer));
        const auto& id = ppRequired(*e, "presentation_id", PPType::object);
        chosen = ProPresenterSlideIndex{index, ppString(id, "uuid")};
    }
    return chosen;
}

// A decimal number that fills the whole text.
std::optional<double> ppWholeNumber(std::string_view text)
{
    if (text.empty()) return std::nullopt;
    double value = 0;
    const auto* end = text.data() + text.size();
    auto [ptr, ec] = std::from_chars(text.data(), end, value);
    if (ec != std::errc() || ptr != end) return std::nullopt;
    return value;
}

std::optional<double> ppSecondsFromText(std::string_view raw)
{
    auto text = text::trimIf(raw, [](char32_t c) {
        return c == ' ' || c == '\t' || c == '\v' || c == '\f' || c == 0xA0 || (c >= 0x2000 && c <= 0x200A) ||
               c == 0x3000;
    });
    if (text.empty()) return std::nullopt;
    double sign = 1;
    if (text.front() == '-') {
        sign = -1;
        text.remove_prefix(1);
    } else if (text.front() == '+') {
        text.remove_prefix(1);
    }
    std::vector<double> parts;
    std::size_t start = 0;
    while (start <= text.size()) {
        const auto colon = text.find(':', start);
        const auto piece = text.substr(start, colon == std::string_view::npos ? std::string_view::npos : colon - start);
        if (!piece.empty()) {
            std::string dotted(piece);
            for (auto& c : dotted)
                if (c == ',') c = '.';
            const auto value = ppWholeNumber(dotted);
            if (!value) return std::nullopt;
            parts.push_back(*value);
        }
        if (colon == std::string_view::npos) break;
        start = colon + 1;
    }
    if (parts.empty() || parts.size() > 3) return std::nullopt;
    double total = 0;
    for (double p : parts) total = total * 60 + p;
    return total * sign;
}

// The timer list: the top-level array, or the array under "timers".
const JSON* ppTimerList(const JSON& reply)
{
    if (reply.is_array()) return &reply;
    if (const JSON* timers = json::member(reply, "timers"); timers && timers->is_array()) return timers;
    return nullptr;
}

const JSON* ppStringMember(const JSON* object, std::string_view key)
{
    const JSON* v = json::member(object, key);
    return v && v->is_string() ? v : nullptr;
}

} // namespace

std::string ProPresenterDecoding::slideText(std::string_view raw)
{
    std::string out;
    out.reserve(raw.size());
    for (std::size_t i = 0; i < raw.size(); ++i) {
        if (raw[i] == '\r') {
            out += '\n';
            if (i + 1 < raw.size() && raw[i + 1] == '\n') ++i;
        } else {
            out += raw[i];
        }
    }
    return std::string(text::trimIf(out, [](char32_t c) {
        return c == '\n' || c == '\r' || c == 0x0B || c == 0x0C || c == 0x85 || c == 0x2028 || c == 0x2029;
    }));
}

ProPresenterVersion ProPresenterDecoding::version(std::string_view body)
{
    const JSON reply = ppParse(body);
    if (!reply.is_object()) throw ProPresenterError::badResponse();
    return ProPresenterVersion{ppOptionalString(reply, "name"), ppOptionalString(reply, "platform"),
                               ppOptionalString(reply, "os_version"), ppOptionalString(reply, "host_description"),
                               ppOptionalString(reply, "api_version")};
}

std::vector<ProPresenterPlaylist> ProPresenterDecoding::playlists(std::string_view body)
{
    std::vector<ProPresenterPlaylist> out;
    ppWalkPlaylists(ppParse(body), out);
    return out;
}

std::vector<ProPresenterPlaylistEntry> ProPresenterDecoding::playlistEntries(std::string_view body)
{
    const JSON reply = ppParse(body);
    if (!reply.is_object()) throw ProPresenterError::badResponse();
    std::vector<ProPresenterPlaylistEntry> out;
    const JSON* items = ppOptional(reply, "items", PPType::array);
    if (!items) return out;
    for (const auto& item : *items) {
        if (!item.is_object()) throw ProPresenterError::badResponse();
        const JSON* id = ppOptional(item, "id", PPType::object);
        std::optional<std::string> name;
        if (id) {
            (void)ppString(*id, "uuid");
            name = ppString(*id, "name");
        }
        const auto type = ppOptionalString(item, "type");
        std::optional<std::string> uuid;
        if (const JSON* info = ppOptional(item, "presentation_info", PPType::object))
            uuid = ppOptionalString(*info, "presentation_uuid");
        if (type == "presentation" && name && uuid) out.push_back({*uuid, *name});
    }
    return out;
}

std::vector<ProPresenterLibrary> ProPresenterDecoding::libraries(std::string_view body)
{
    const JSON reply = ppParse(body);
    if (!reply.is_array()) throw ProPresenterError::badResponse();
    std::vector<ProPresenterLibrary> out;
    for (const auto& entry : reply) {
        if (!entry.is_object()) throw ProPresenterError::badResponse();
        out.push_back({ppString(entry, "uuid"), ppOptionalString(entry, "name").value_or("")});
    }
    return out;
}

std::vector<ProPresenterPlaylistEntry> ProPresenterDecoding::libraryItems(std::string_view body)
{
    const JSON reply = ppParse(body);
    if (!reply.is_object()) throw ProPresenterError::badResponse();
    std::vector<ProPresenterPlaylistEntry> out;
    const JSON* items = ppOptional(reply, "items", PPType::array);
    if (!items) return out;
    for (const auto& entry : *items) {
        if (!entry.is_object()) throw ProPresenterError::badResponse();
        out.push_back({ppString(entry, "uuid"), ppOptionalString(entry, "name").value_or("")});
    }
    return out;
}

std::optional<ProPresenterPresentation> ProPresenterDecoding::presentation(std::string_view body)
{
    const JSON reply = ppParse(body);
    if (!reply.is_object()) throw ProPresenterError::badResponse();
    const JSON* p = ppOptional(reply, "presentation", PPType::object);
    if (!p) return std::nullopt;
    const JSON* id = ppOptional(*p, "id", PPType::object);
    const JSON* groups = ppOptional(*p, "groups", PPType::array);
    std::optional<ProPresenterPresentation> out;
    ProPresenterPresentation presentation;
    if (id) {
        presentation.uuid = ppString(*id, "uuid");
        presentation.name = ppOptionalString(*id, "name").value_or("");
    }
    std::int64_t counter = 0;
    if (groups) {
        for (const auto& group : *groups) {
            if (!group.is_object()) throw ProPresenterError::badResponse();
            const std::string groupName = ppOptionalString(group, "name").value_or("");
            const JSON* slides = ppOptional(group, "slides", PPType::array);
            if (!slides) continue;
            for (const auto& slide : *slides) {
                if (!slide.is_object()) throw ProPresenterError::badResponse();
                ProPresenterSlide s;
                s.index = counter++;
                s.label = ppOptionalString(slide, "label").value_or("");
                s.text = slideText(ppOptionalString(slide, "text").value_or(""));
                if (const JSON* enabled = ppOptional(slide, "enabled", PPType::boolean))
                    s.enabled = enabled->get<bool>();
                s.groupName = groupName;
                presentation.slides.push_back(std::move(s));
            }
        }
    }
    if (id) out = std::move(presentation);
    return out;
}

std::optional<ProPresenterSlideIndex> ProPresenterDecoding::slideIndex(std::string_view body)
{
    const JSON reply = ppParse(body);
    if (!reply.is_object()) throw ProPresenterError::badResponse();
    return ppSlideIndexOf(reply);
}

std::optional<ProPresenterActivePlaylist> ProPresenterDecoding::activePlaylist(std::string_view body)
{
    const JSON reply = ppParse(body);
    if (!reply.is_object()) throw ProPresenterError::badResponse();
    const JSON* layer = ppOptional(reply, "presentation", PPType::object);
    if (!layer) return std::nullopt;
    const JSON* playlist = ppOptional(*layer, "playlist", PPType::object);
    const JSON* item = ppOptional(*layer, "item", PPType::object);
    std::optional<std::string> itemName;
    if (item) {
        (void)ppOptionalString(*item, "uuid");
        itemName = ppOptionalString(*item, "name");
    }
    if (!playlist) return std::nullopt;
    return ProPresenterActivePlaylist{ppString(*playlist, "uuid"), ppOptionalString(*playlist, "name").value_or(""),
                                      itemName};
}

std::optional<ProPresenterActivePlaylist> ProPresenterDecoding::focusedPlaylist(std::string_view body)
{
    const JSON reply = ppParse(body);
    if (!reply.is_object()) throw ProPresenterError::badResponse();
    const JSON* playlist = ppOptional(reply, "playlist", PPType::object);
    if (!playlist) return std::nullopt;
    return ProPresenterActivePlaylist{ppString(*playlist, "uuid"), ppOptionalString(*playlist, "name").value_or(""),
                                      std::nullopt};
}

std::optional<double> ProPresenterDecoding::seconds(const JSON* value)
{
    if (!value) return std::nullopt;
    if (value->is_number()) return value->get<double>();
    if (value->is_string()) return ppSecondsFromText(value->get_ref<const std::string&>());
    return std::nullopt;
}

std::optional<ProPresenterTimer> ProPresenterDecoding::timer(const JSON& element)
{
    if (!element.is_object()) return std::nullopt;
    const JSON* id = json::member(element, "id");
    if (id && !id->is_object()) id = nullptr;
    ProPresenterTimer t;
    if (const JSON* u = ppStringMember(id, "uuid"))
        t.uuid = u->get<std::string>();
    else if (const JSON* own = ppStringMember(&element, "uuid"))
        t.uuid = own->get<std::string>();
    if (const JSON* n = ppStringMember(id, "name"))
        t.name = n->get<std::string>();
    else if (const JSON* own = ppStringMember(&element, "name"))
        t.name = own->get<std::string>();
    if (t.uuid.empty() && t.name.empty()) return std::nullopt;
    t.seconds = seconds(json::member(element, "time"));
    if (const JSON* s = ppStringMember(&element, "state")) t.state = s->get<std::string>();
    return t;
}

std::vector<ProPresenterTimer> ProPresenterDecoding::timers(std::string_view body)
{
    const JSON reply = ppParse(body);
    std::vector<ProPresenterTimer> out;
    const JSON* list = ppTimerList(reply);
    if (!list) return out;
    for (const auto& element : *list)
        if (auto t = timer(element)) out.push_back(std::move(*t));
    return out;
}

std::map<std::string, bool> ProPresenterDecoding::timerKinds(std::string_view body)
{
    const JSON reply = ppParse(body);
    if (!reply.is_object() && !reply.is_array()) throw ProPresenterError::badResponse();
    std::map<std::string, bool> out;
    const JSON* list = ppTimerList(reply);
    if (!list) return out;
    for (const auto& element : *list) {
        const JSON* id = json::member(element, "id");
        const JSON* uuid = ppStringMember(id, "uuid");
        if (!uuid) continue;
        std::optional<bool> countsDown;
        if (json::member(element, "countdown") || json::member(element, "count_down_to_time"))
            countsDown = true;
        else if (json::member(element, "elapsed"))
            countsDown = false;
        if (countsDown) out[text::upper(uuid->get_ref<const std::string&>())] = *countsDown;
    }
    return out;
}

std::optional<ProPresenterTransport> ProPresenterDecoding::transport(std::string_view body)
{
    if (body.empty()) return std::nullopt;
    const JSON reply = ppParse(body);
    const JSON* name = ppStringMember(&reply, "name");
    if (!name || name->get_ref<const std::string&>().empty()) return std::nullopt;
    const JSON* audio = json::member(reply, "audio_only");
    return ProPresenterTransport{name->get<std::string>(), seconds(json::member(reply, "duration")),
                                 audio && audio->is_boolean() && audio->get<bool>()};
}

std::optional<double> ProPresenterDecoding::transportTime(std::string_view body)
{
    JSON reply;
    try {
        reply = JSON::parse(body);
    } catch (const JSON::exception&) {
        return ppWholeNumber(std::string(text::trim(text::toValidUTF8(body))));
    }
    if (reply.is_object()) {
        for (const char* key : {"time", "current_time", "position"})
            if (const JSON* v = json::member(reply, key)) return seconds(v);
        return std::nullopt;
    }
    return seconds(&reply);
}

std::optional<ProPresenterStatusUpdate> ProPresenterDecoding::statusUpdate(std::string_view text)
{
    JSON reply;
    try {
        reply = JSON::parse(text);
    } catch (const JSON::exception&) {
        return std::nullopt;
    }
    const JSON* url = ppStringMember(&reply, "url");
    if (!url) return std::nullopt;
    ProPresenterStatusUpdate update{url->get<std::string>(), std::nullopt};
    if (const JSON* data = json::member(reply, "data")) {
        try {
            update.data = data->dump();
        } catch (const JSON::exception&) {
            // Text that cannot be written back out carries no payload; the URL is what counts.
        }
    }
    return update;
}

std::optional<ProPresenterDecoding::StreamedIndex> ProPresenterDecoding::streamedSlideIndex(std::string_view text)
{
    std::optional<ProPresenterSlideIndex> index;
    try {
        index = slideIndex(text);
    } catch (const ProPresenterError&) {
        return std::nullopt;
    }
    StreamedIndex out;
    if (index) out.update = ProPresenterStatusUpdate{"presentation/slide_index", std::string(text)};
    return out;
}

} // namespace kelvane
