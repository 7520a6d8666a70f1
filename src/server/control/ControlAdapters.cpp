/*
 * Converts the adapters' log lines and statuses to and from JSON, with one field table per type
 * serving both directions, and supplies the defaults of observe() and stop() for implementations
 * that need neither.
 */
#include "server/control/ControlAdapters.hpp"

#include "core/util/JSON.hpp"

namespace kelvane {

namespace {

// Each string is the JSON key of the member beside it; changing one changes what is written and
// what is read alike.
constexpr auto controlLogLineFields =
    std::make_tuple(json::field("t", &ControlLogLine::t), json::field("text", &ControlLogLine::text));

constexpr auto controlAdapterStatusFields = std::make_tuple(
    json::fieldOr("enabled", &ControlAdapterStatus::enabled), json::fieldOr("running", &ControlAdapterStatus::running),
    json::field("port", &ControlAdapterStatus::port), json::fieldOr("detail", &ControlAdapterStatus::detail),
    json::fieldOr("lastCommands", &ControlAdapterStatus::lastCommands),
    json::field("lastError", &ControlAdapterStatus::lastError));

constexpr auto controlAdaptersStatusFields = std::make_tuple(
    json::field("osc", &ControlAdaptersStatus::osc), json::field("rosstalk", &ControlAdaptersStatus::rosstalk),
    json::field("vuvezivir", &ControlAdaptersStatus::vuvezivir));

} // namespace

void to_json(JSON& j, const ControlLogLine& v) { json::putFields(j, v, controlLogLineFields); }
// The record is read whole before it is assigned, so a read that throws leaves v as it was.
void from_json(const JSON& j, ControlLogLine& v) { v = json::readFields(j, controlLogLineFields); }

void to_json(JSON& j, const ControlAdapterStatus& v) { json::putFields(j, v, controlAdapterStatusFields); }
void from_json(const JSON& j, ControlAdapterStatus& v) { v = json::readFields(j, controlAdapterStatusFields); }

void to_json(JSON& j, const ControlAdaptersStatus& v) { json::putFields(j, v, controlAdaptersStatusFields); }
void from_json(const JSON& j, ControlAdaptersStatus& v) { v = json::readFields(j, controlAdaptersStatusFields); }

// The co_return makes the empty body a coroutine, so callers can await it like any override.
ControlAdapters::Task<void> ControlAdapters::observe(std::shared_ptr<SessionStatusController>) { co_return; }

ControlAdapters::Task<void> ControlAdapters::stop() { co_return; }

} // namespace kelvane
