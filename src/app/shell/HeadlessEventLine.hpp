#pragma once

// One pipeline event as the headless program prints it: a JSON object whose "type" names the
// case, with the case's payload under its own keys beside it. Every case has its keys, also
// when its optional value is absent (then null), so a reader never meets a bare type.

#include <string>

#include "core/records/PipelineEvent.hpp"

namespace kelvane {

// The object as one line of text, without the line break. Bytes that are no UTF-8 are
// replaced, never a reason to drop the line.
std::string headlessEventLine(const PipelineEvent& event);

} // namespace kelvane
