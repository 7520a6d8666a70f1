#pragma once

#include <string>
#include <string_view>
#include <vector>

namespace kelvane {

// Cuts a server-sent-events stream into lines as the bytes arrive, in pieces of any size.
// A line ends at CR LF, LF or CR (the SSE rules); a CR at the end of one piece and an LF at
// the start of the next are one line end. Lines are returned without their end.
class SSELineSplitter {
public:
    // The lines completed by `bytes`.
    std::vector<std::string> feed(std::string_view bytes);
    // The unterminated rest at the end of the stream, if any.
    std::vector<std::string> finish();

private:
    std::string pending_;
    bool afterCR_ = false;
};

// One dispatched event: the field values of the lines before a blank line.
struct SSEEvent {
    std::string event; // "message" when the stream names none
    std::string data;  // data lines joined with "\n"
    std::string id;

    friend bool operator==(const SSEEvent&, const SSEEvent&) = default;
};

// Assembles events from the lines of an SSELineSplitter: "field: value" lines, comments
// (":"), a blank line ends the event. An event without data lines is not dispatched.
class SSEEventParser {
public:
    std::vector<SSEEvent> feed(std::string_view bytes);
    // An event left open when the stream ends is dropped, as the SSE rules ask.
    void finish() { splitter_.finish(); }

private:
    void line(std::string_view line, std::vector<SSEEvent>& out);

    SSELineSplitter splitter_;
    std::string event_;
    std::string data_;
    std::string id_;
    bool hasData_ = false;
};

} // namespace kelvane
