#pragma once

// Cuts ProPresenter's status stream (and the chunked slide index) into the texts of its updates.
// The host ends each update with a line end (LF, CR or CR LF, which may fall into two pieces); an
// update spread over lines is joined until its braces and brackets (outside strings) balance,
// and only then handed over, so an open object costs one pass over its text, not one per line.
// A balanced text the handler does not take is dropped. Text that has not balanced within the
// limit ends the stream with ProPresenterError::tooLarge: the host is faulty, and what it sent is
// not kept.

#include <cstddef>
#include <functional>
#include <string>
#include <string_view>

namespace kelvane {

class ProPresenterStreamText {
public:
    // Answers whether it took the text; either way the text is done with.
    using Handler = std::function<bool(std::string_view)>;

    explicit ProPresenterStreamText(std::size_t limit) : limit_(limit) {}

    // Throws ProPresenterError::tooLarge past the limit.
    void feed(std::string_view piece, const Handler& handler);
    // The end of the stream: an unfinished last line counts as ended.
    void finish(const Handler& handler);

private:
    void endLine(const Handler& handler);

    std::size_t limit_;
    std::string pending_;
    int depth_ = 0;
    bool inString_ = false;
    bool escaped_ = false;
    // A CR ended the last line; an LF right after it belongs to that end.
    bool skipLF_ = false;
};

} // namespace kelvane
