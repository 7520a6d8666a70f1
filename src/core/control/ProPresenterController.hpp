#pragma once

// The link to the presentation program: its status, the connection test, playlists and their
// mapping to the running order, the slide context with its thumbnails and the glossary terms
// the slides suggest. The defaults answer as a session without ProPresenter.

#include <cstdint>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include <boost/asio/awaitable.hpp>

#include "core/control/ProPresenterTestResult.hpp"
#include "core/propresenter/GlossarySuggestion.hpp"
#include "core/propresenter/PlaylistMapping.hpp"
#include "core/propresenter/ProPresenterService.hpp"
#include "core/propresenter/SlideContext.hpp"
#include "core/records/ProPresenterStatus.hpp"

namespace kelvane {

class ProPresenterController {
public:
    template <class T> using Task = boost::asio::awaitable<T>;
    using Bytes = std::string;

    virtual ~ProPresenterController() = default;

    virtual Task<std::optional<ProPresenterStatus>> propresenterStatus();
    virtual Task<ProPresenterTestResult> propresenterTest(std::string host, int port);
    virtual Task<std::vector<ProPresenterPlaylist>> propresenterPlaylists(bool reload);
    virtual Task<PlaylistMapping> propresenterMapping();
    // Stores and returns the mapping; bad JSON is a badRequest.
    virtual Task<PlaylistMapping> setPropresenterMapping(Bytes json);
    virtual Task<SlideContext> propresenterRefresh();
    virtual Task<std::optional<SlideContext>> propresenterContext();
    // Image data of the slide's thumbnail.
    virtual Task<Bytes> propresenterThumbnail(std::int64_t index);
    virtual Task<std::vector<GlossarySuggestion>> propresenterSuggestions();
};

using ProPresenterControllerPtr = std::shared_ptr<ProPresenterController>;

} // namespace kelvane
