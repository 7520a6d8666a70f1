#include "core/secrets/EmbeddedKeys.hpp"

#include "core/secrets/Dienste.hpp"
#include "core/secrets/ServiceKeyText.hpp"

namespace kelvane {

const EmbeddedKeys::Slots& EmbeddedKeys::slots()
{
    // Nothing is provisioned into the binary; see the type's comment.
    static const Slots provisioned = [] {
        Slots s;
        const std::string none;
        s.claudeKey = ServiceKeyText::usable(none);
        s.elevenLabsKey = ServiceKeyText::usable(none);
        s.tunnelToken = ServiceKeyText::usable(none);
        s.uploadToken = ServiceKeyText::usable(none);
        return s;
    }();
    return provisioned;
}

void EmbeddedKeys::copyToKeychainIfMissing() { Dienste::shared().copyToKeychainIfMissing(); }

} // namespace kelvane
