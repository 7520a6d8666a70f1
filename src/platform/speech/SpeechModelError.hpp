#pragma once

#include <stdexcept>

namespace kelvane {

// A model file cannot be loaded; the text names the file and what is wrong, in German.
class SpeechModelError : public std::runtime_error {
public:
    using std::runtime_error::runtime_error;
};

} // namespace kelvane
