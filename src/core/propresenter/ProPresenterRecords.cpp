#include "core/propresenter/ProPresenterRecords.hpp"

#include <boost/url/url.hpp>

#include "core/text/Text.hpp"
#include "core/util/JSON.hpp"

namespace kelvane {

namespace {

constexpr auto ppEndpointFields =
    std::make_tuple(json::field("host", &ProPresenterEndpoint::host), json::field("port", &ProPresenterEndpoint::port));

constexpr auto ppVersionFields = std::make_tuple(json::field("name", &ProPresenterVersion::name),
                                                 json::field("platform", &ProPresenterVersion::platform),
                                                 json::field("os_version", &ProPresenterVersion::osVersion),
                                                 json::field("host_description", &ProPresenterVersion::hostDescription),
                                                 json::field("api_version", &ProPresenterVersion::apiVersion));

constexpr auto ppPlaylistFields =
    std::make_tuple(json::field("id", &ProPresenterPlaylist::id), json::field("name", &ProPresenterPlaylist::name));

constexpr auto ppLibraryFields =
    std::make_tuple(json::field("id", &ProPresenterLibrary::id), json::field("name", &ProPresenterLibrary::name));

constexpr auto ppEntryFields =
    std::make_tuple(json::field("presentationUUID", &ProPresenterPlaylistEntry::presentationUUID),
                    json::field("name", &ProPresenterPlaylistEntry::name));

constexpr auto ppSlideFields =
    std::make_tuple(json::field("index", &ProPresenterSlide::index), json::field("label", &ProPresenterSlide::label),
                    json::field("text", &ProPresenterSlide::text), json::field("enabled", &ProPresenterSlide::enabled),
                    json::field("groupName", &ProPresenterSlide::groupName));

constexpr auto ppPresentationFields = std::make_tuple(json::field("uuid", &ProPresenterPresentation::uuid),
                                                      json::field("name", &ProPresenterPresentation::name),
                                                      json::field("slides", &ProPresenterPresentation::slides));

constexpr auto ppSlideIndexFields =
    std::make_tuple(json::field("index", &ProPresenterSlideIndex::index),
                    json::field("presentationUUID", &ProPresenterSlideIndex::presentationUUID));

constexpr auto ppActivePlaylistFields = std::make_tuple(json::field("uuid", &ProPresenterActivePlaylist::uuid),
                                                        json::field("name", &ProPresenterActivePlaylist::name),
                                                        json::field("itemName", &ProPresenterActivePlaylist::itemName));

} // namespace

std::optional<std::string> ProPresenterEndpoint::baseURL() const
{
    const std::string trimmed(text::trim(host));
    if (trimmed.empty() || port < 1 || port > 65535) return std::nullopt;
    // Built from its parts: a host with characters a URL cannot carry as a name makes none.
    boost::urls::url url;
    try {
        url.set_scheme("http");
        if (trimmed.find_first_of("/?#@ \t:[]") != std::string::npos) return std::nullopt;
        url.set_encoded_host(trimmed);
        url.set_port_number(static_cast<std::uint16_t>(port));
    } catch (const std::exception&) {
        return std::nullopt;
    }
    return std::string(url.buffer());
}

bool ProPresenterTimer::running() const
{
    const std::string word = text::lower(state);
    return word == "running" || word == "overrunning";
}

void to_json(JSON& j, const ProPresenterEndpoint& v) { json::putFields(j, v, ppEndpointFields); }
void from_json(const JSON& j, ProPresenterEndpoint& v) { v = json::readFields(j, ppEndpointFields); }
void to_json(JSON& j, const ProPresenterVersion& v) { json::putFields(j, v, ppVersionFields); }
void from_json(const JSON& j, ProPresenterVersion& v) { v = json::readFields(j, ppVersionFields); }
void to_json(JSON& j, const ProPresenterPlaylist& v) { json::putFields(j, v, ppPlaylistFields); }
void from_json(const JSON& j, ProPresenterPlaylist& v) { v = json::readFields(j, ppPlaylistFields); }
void to_json(JSON& j, const ProPresenterLibrary& v) { json::putFields(j, v, ppLibraryFields); }
void from_json(const JSON& j, ProPresenterLibrary& v) { v = json::readFields(j, ppLibraryFields); }
void to_json(JSON& j, const ProPresenterPlaylistEntry& v) { json::putFields(j, v, ppEntryFields); }
void from_json(const JSON& j, ProPresenterPlaylistEntry& v) { v = json::readFields(j, ppEntryFields); }
void to_json(JSON& j, const ProPresenterSlide& v) { json::putFields(j, v, ppSlideFields); }
void from_json(const JSON& j, ProPresenterSlide& v) { v = json::readFields(j, ppSlideFields); }
void to_json(JSON& j, const ProPresenterPresentation& v) { json::putFields(j, v, ppPresentationFields); }
void from_json(const JSON& j, ProPresenterPresentation& v) { v = json::readFields(j, ppPresentationFields); }
void to_json(JSON& j, const ProPresenterSlideIndex& v) { json::putFields(j, v, ppSlideIndexFields); }
void from_json(const JSON& j, ProPresenterSlideIndex& v) { v = json::readFields(j, ppSlideIndexFields); }
void to_json(JSON& j, const ProPresenterActivePlaylist& v) { json::putFields(j, v, ppActivePlaylistFields); }
void from_json(const JSON& j, ProPresenterActivePlaylist& v) { v = json::readFields(j, ppActivePlaylistFields); }

} // namespace kelvane
