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

class AccountGlossary {
public:
    static constexpr std::string_view accountGroup = "Konto";

    // One context reply (GET api/v1/glossar/kontext) for `language`; false when it does not read,
    // which leaves the collection as it was.
    bool contextAdd(const std::string& language, std::string_view bytes);
    // The term list (GET api/v1/glossar/begriffe); false when it does not read.
    bool termsAdd(std::string_view bytes);

    // In the order first seen.
    std::vector<GlossaryEntry> entries() const;
    std::size_t standardCount() const { return standard_.size(); }
    const std::map<std::string, std::map<std::string, std::string>>& pronunciation() const { return pronunciation_; }

    // The own entries (every group but "Konto") in their order, then the account entries whose
    // term no own entry has.
    static std::vector<GlossaryEntry> merge(const std::vector<GlossaryEntry>& local,
                                            const std::vector<GlossaryEntry>& account);
    static GlossaryEntry makeEntry(const std::string& term, const std::string& note,
                                   const std::vector<std::string>& fehlhoerer);

private:
    std::map<std::string, GlossaryEntry> terms_;
    std::vector<std::string> order_;
    std::set<std::string> standard_;
    std::map<std::string, std::map<std::string, std::string>> pronunciation_;
};

} // namespace kelvane
