/*
 * Fixed JSON records for the diagnostics upload.
 */
#include "core/control/DiagnosticsController.hpp"

namespace kelvane {

DiagnosticsController::Task<DiagnosticsController::Bytes> DiagnosticsController::startDiagnosticsUpload()
{
    // The refusal travels as a state inside the record; nothing is thrown, unlike in the refusing
    // defaults of other roles.
    co_return R"({"state":"error","error":"nicht verfügbar"})";
}

DiagnosticsController::Task<DiagnosticsController::Bytes> DiagnosticsController::diagnosticsUploadJSON()
{
    co_return R"({"state":"idle"})";
}

} // namespace kelvane
