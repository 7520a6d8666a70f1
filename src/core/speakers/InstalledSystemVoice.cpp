/*
 * Compares locale codes in lower case, accepting a bare language code for its regional variants.
 */
#include "core/speakers/InstalledSystemVoice.hpp"

#include "core/text/Text.hpp"

namespace kelvane {

bool InstalledSystemVoice::matches(std::string_view code) const
{
    const std::string voice = text::lower(language);
    const std::string wanted = text::lower(code);
    if (voice == wanted) return true;
    // The voice code must be strictly longer, which makes the index below valid.
    if (voice.size() <= wanted.size() || !voice.starts_with(wanted)) return false;
    const char next = voice[wanted.size()];
    return next == '-' || next == '_';
}

} // namespace kelvane
