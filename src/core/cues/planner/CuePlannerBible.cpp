#include "core/cues/planner/CuePlanner.hpp"

namespace kelvane {

CuePlanner::Cues CuePlanner::mentions(const std::vector<BibleReference>&, std::string_view, bool, double) { return {}; }

CuePlanner::Cues CuePlanner::quotation(const BibleReference&, double) { return {}; }

std::optional<BibleReference> CuePlanner::chapterMention(std::string_view, bool, double) { return {}; }

std::optional<BibleReference> CuePlanner::verseMention(int, std::optional<int>, double) { return {}; }

std::optional<Ablauf::Match> CuePlanner::bestPassageMatch(const std::vector<Ablauf::Match>&) const { return {}; }

int CuePlanner::passageSize(const std::string&, const std::optional<std::string>&) const { return {}; }

std::optional<std::size_t> CuePlanner::sureVerseIndex(const std::optional<std::string>&) const { return {}; }

std::optional<std::size_t> CuePlanner::partIndex(const std::optional<std::string>&, const std::optional<std::string>&) const { return {}; }

std::vector<Ablauf::Match> CuePlanner::entriesMatching(const BibleReference&) const { return {}; }

} // namespace kelvane
