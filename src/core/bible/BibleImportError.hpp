#pragma once

#include <stdexcept>
#include <string>

namespace kelvane {

// An uploaded bible was refused; what() is the German text for the operator.
class BibleImportError : public std::runtime_error {
public:
    enum class Kind {
        badLanguage, // the code as the caller passed it
        notABible,   // the reason
    };

    static BibleImportError badLanguage(std::string code)
    {
        return BibleImportError(Kind::badLanguage, std::move(code));
    }
    static BibleImportError notABible(std::string reason)
    {
        return BibleImportError(Kind::notABible, std::move(reason));
    }

    Kind kind() const noexcept { return kind_; }
    // The code or the reason.
    const std::string& detail() const noexcept { return detail_; }

    bool operator==(const BibleImportError& other) const noexcept
    {
        return kind_ == other.kind_ && detail_ == other.detail_;
    }

private:
    BibleImportError(Kind kind, std::string detail);

    Kind kind_;
    std::string detail_;
};

} // namespace kelvane
