#include "core/propresenter/ProPresenterStreamText.hpp"

#include "core/propresenter/ProPresenterError.hpp"

namespace kelvane {

void ProPresenterStreamText::feed(std::string_view piece, const Handler& handler)
{
    for (const char c : piece) {
        if (skipLF_) {
            skipLF_ = false;
            if (c == '\n') continue;
        }
        if (c == '\n' || c == '\r') {
            endLine(handler);
            skipLF_ = c == '\r';
            continue;
        }
        if (pending_.size() >= limit_) throw ProPresenterError::tooLarge();
        pending_ += c;
        if (inString_) {
            if (escaped_)
                escaped_ = false;
            else if (c == '\\')
                escaped_ = true;
            else if (c == '"')
                inString_ = false;
        } else if (c == '"') {
            inString_ = true;
        } else if (c == '{' || c == '[') {
            ++depth_;
        } else if ((c == '}' || c == ']') && depth_ > 0) {
            --depth_;
        }
    }
}

void ProPresenterStreamText::finish(const Handler& handler)
{
    skipLF_ = false;
    endLine(handler);
}

void ProPresenterStreamText::endLine(const Handler& handler)
{
    // An open object goes on in the next line.
    if (pending_.empty() || depth_ > 0) return;
    (void)handler(pending_);
    pending_.clear();
    inString_ = false;
    escaped_ = false;
}

} // namespace kelvane
