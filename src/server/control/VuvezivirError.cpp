/*
 * Builds the failure text once, at construction, for what() to return.
 */
#include "server/control/VuvezivirError.hpp"

namespace kelvane {

namespace {

std::string vuvezivirErrorText(VuvezivirError::Kind kind, int status)
{
    if (kind == VuvezivirError::Kind::badAddress) return "Vuvezivir-Adresse ungültig";
    return "Vuvezivir antwortet mit HTTP " + std::to_string(status);
}

} // namespace

// The text comes from the parameters because the base is initialised before kind_ and status_.
VuvezivirError::VuvezivirError(Kind kind, int status)
    : std::runtime_error(vuvezivirErrorText(kind, status)), kind_(kind), status_(status)
{
}

} // namespace kelvane
