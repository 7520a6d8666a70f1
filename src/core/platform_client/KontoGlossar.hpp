#pragma once

// The account's terms on their way into the local glossary: gathered from the glossary context
// of each target language (or, when none answered, from the term list), then merged so that the
// church's own entries are never changed and always win over an account term of the same
// spelling, whatever the letter case. Only the group "Konto" is the account's.

#include <map>
#include <set>
#include <string>
#include <string_view>
#include <vector>

#include "core/text/GlossaryEntry.hpp"

namespace kelvane {

class KontoGlossar {
public:
    static constexpr std::string_view gruppe = "Konto";

    // One context reply (GET api/v1/glossar/kontext) for `sprache`; false when it does not read,
    // which leaves the collection as it was.
    bool kontextHinzu(const std::string& sprache, std::string_view bytes);
    // The term list (GET api/v1/glossar/begriffe); false when it does not read.
    bool begriffeHinzu(std::string_view bytes);

    // In the order first seen.
    std::vector<GlossaryEntry> eintraege() const;
    std::size_t standardAnzahl() const { return standard_.size(); }
    const std::map<std::string, std::map<std::string, std::string>>& aussprache() const { return aussprache_; }

    // The own entries (every group but "Konto") in their order, then the account entries whose
    // term no own entry has.
    static std::vector<GlossaryEntry> zusammenfuehren(const std::vector<GlossaryEntry>& lokal,
                                                      const std::vector<GlossaryEntry>& konto);
    static GlossaryEntry eintrag(const std::string& begriff, const std::string& notiz,
                                 const std::vector<std::string>& fehlhoerer);

private:
    std::map<std::string, GlossaryEntry> begriffe_;
    std::vector<std::string> reihenfolge_;
    std::set<std::string> standard_;
    std::map<std::string, std::map<std::string, std::string>> aussprache_;
};

} // namespace kelvane
