/*
 * Supplies fallback coroutines in which reading, changing and previewing all end in an empty
 * optional.
 */
#include "engine/window/VideoSprecherEngine.hpp"

namespace kelvane {

VideoSprecherEngine::Task<std::optional<AppVideoSprecher>> VideoSprecherEngine::videoSprecher()
{
    co_return std::nullopt;
}

VideoSprecherEngine::Task<std::optional<AppVideoSprecher>> VideoSprecherEngine::videoSprecherAendern(
    std::optional<bool>, std::optional<std::string>)
{
    co_return std::nullopt;
}

// Returns without looking at the JSON, so an absent result here says nothing about whether the
// text was well formed.
VideoSprecherEngine::Task<std::optional<AppVideoSprecher>> VideoSprecherEngine::videoSprecherAendern(Bytes)
{
    co_return std::nullopt;
}

VideoSprecherEngine::Task<std::optional<VideoVorschauBild>> VideoSprecherEngine::videoSprecherVorschau()
{
    co_return std::nullopt;
}

} // namespace kelvane
