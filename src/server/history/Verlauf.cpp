#include "server/history/Verlauf.hpp"

#include <algorithm>

namespace kelvane {

namespace {

constexpr std::string_view quelleText(VerlaufQuelle quelle)
{
    switch (quelle) {
    case VerlaufQuelle::mensch: return "mensch";
    case VerlaufQuelle::mcp: return "mcp";
    case VerlaufQuelle::claude: return "claude";
    case VerlaufQuelle::api: return "api";
    case VerlaufQuelle::app: return "app";
    }
    return "mensch";
}

} // namespace

VerlaufQuelle VerlaufKontext::quelle(const LiveRequestContext& context)
{
    auto found = context.values.find(schluessel);
    if (found == context.values.end()) return VerlaufQuelle::mensch;
    for (auto candidate : {VerlaufQuelle::mcp, VerlaufQuelle::claude, VerlaufQuelle::api, VerlaufQuelle::app})
        if (found->second == quelleText(candidate)) return candidate;
    return VerlaufQuelle::mensch;
}

void VerlaufKontext::binden(LiveRequestContext& context, VerlaufQuelle quelle)
{
    context.values.insert_or_assign(std::string(schluessel), std::string(quelleText(quelle)));
}

Verlauf::Verlauf(int grenze) : grenze_(std::max(grenze, 1)) {}

Verlauf::~Verlauf() = default;

std::shared_ptr<const VerlaufBereich> Verlauf::bereich(std::string_view) const { return nullptr; }

} // namespace kelvane
