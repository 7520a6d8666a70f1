/*
 * Default answers in three styles: plain reads return an empty value, the connection test reports
 * failure inside its result, and operations that need the link throw ControllerError::unavailable.
 * No state is kept between calls.
 */
#include "core/control/ProPresenterController.hpp"

#include "core/control/ControllerError.hpp"

namespace kelvane {

namespace {

// Shared by the throwing defaults below, so they refuse with the same text.
constexpr const char* propresenterMissing = "ProPresenter nicht eingerichtet";

} // namespace

ProPresenterController::Task<std::optional<ProPresenterStatus>> ProPresenterController::propresenterStatus()
{
    co_return std::nullopt;
}

ProPresenterController::Task<ProPresenterTestResult> ProPresenterController::propresenterTest(std::string, int)
{
    // Host and port are ignored, and no connection is tried. The caller reads ok and error rather
    // than catching an exception.
    ProPresenterTestResult result;
    result.ok = false;
    result.error = "ProPresenter nicht verfügbar";
    co_return result;
}

ProPresenterController::Task<std::vector<ProPresenterPlaylist>> ProPresenterController::propresenterPlaylists(bool)
{
    throw ControllerError::unavailable(propresenterMissing);
    // Not reached, yet required: without a co_return this would be a plain function that throws at
    // the call instead of at the co_await. The same holds for the other throwing methods here.
    co_return std::vector<ProPresenterPlaylist>{};
}

ProPresenterController::Task<PlaylistMapping> ProPresenterController::propresenterMapping()
{
    co_return PlaylistMapping{};
}

ProPresenterController::Task<PlaylistMapping> ProPresenterController::setPropresenterMapping(Bytes)
{
    throw ControllerError::unavailable(propresenterMissing);
    co_return PlaylistMapping{};
}

ProPresenterController::Task<SlideContext> ProPresenterController::propresenterRefresh()
{
    throw ControllerError::unavailable(propresenterMissing);
    co_return SlideContext{};
}

ProPresenterController::Task<std::optional<SlideContext>> ProPresenterController::propresenterContext()
{
    // nullopt means there is no slide context, which a caller can tell from a context that is
    // merely empty.
    co_return std::nullopt;
}

ProPresenterController::Task<ProPresenterController::Bytes> ProPresenterController::propresenterThumbnail(std::int64_t)
{
    throw ControllerError::unavailable(propresenterMissing);
    co_return Bytes{};
}

ProPresenterController::Task<std::vector<GlossarySuggestion>> ProPresenterController::propresenterSuggestions()
{
    co_return std::vector<GlossarySuggestion>{};
}

} // namespace kelvane
