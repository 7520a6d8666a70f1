#pragma once

// The running order of a service as the operator or a planning tool hands it over: a list of
// entries (Bible readings, people, announcements), each possibly split into parts with a
// passage of their own. The session that keeps it (and its parser) lives in the session; here
// is what the API reads of it.

#include <cstdint>
#include <optional>
#include <stdexcept>
#include <string>
#include <vector>

#include "core/ablauf/AblaufArt.hpp"
#include "core/bible/BibleReference.hpp"
#include "core/util/JSON.hpp"

namespace kelvane {

struct Ablauf {
    struct Teil {
        std::string id;
        std::optional<std::string> stelle;
        std::optional<std::string> titel;
        bool operator==(const Teil&) const = default;
    };
    struct Eintrag {
        std::string id;
        AblaufArt art = AblaufArt::vers;
        std::optional<std::string> stelle;
        std::vector<Teil> teile;
        std::optional<std::string> name;
        std::optional<std::string> rolle;
        std::optional<std::string> titel;
        std::optional<std::string> text;
        bool operator==(const Eintrag&) const = default;
    };
    // One Bible place of the order: the entry, the part when it belongs to one.
    struct Stelle {
        std::string eintrag;
        std::optional<std::string> teil;
        BibleReference reference;
    };
    // The parser's refusal, with its German text.
    class Fehler : public std::runtime_error {
    public:
        explicit Fehler(std::string text) : std::runtime_error(text), text_(std::move(text)) {}
        const std::string& text() const noexcept { return text_; }

    private:
        std::string text_;
    };

    std::optional<std::string> titel;
    std::vector<Eintrag> eintraege;
    // Seconds since 1970.
    std::optional<double> geaendert;

    // The places of the entries of kind vers and of their parts, in order; a text that names
    // no passage gives none.
    std::vector<Stelle> stellen() const;
    std::int64_t verse() const;
    std::int64_t namen() const;

    bool operator==(const Ablauf&) const = default;
};

void to_json(JSON& j, const Ablauf::Teil& v);
void from_json(const JSON& j, Ablauf::Teil& v);
void to_json(JSON& j, const Ablauf::Eintrag& v);
void from_json(const JSON& j, Ablauf::Eintrag& v);
// "titel", "eintraege", "geaendert"; optional keys left out.
void to_json(JSON& j, const Ablauf& v);
void from_json(const JSON& j, Ablauf& v);

} // namespace kelvane
