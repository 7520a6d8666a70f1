#pragma once

// The pronunciation helper of the admin page: what it knows, a suggested spelling, a preview
// read aloud and the preview's audio. The defaults answer as a session without the helper.

#include <memory>
#include <optional>
#include <string>

#include <boost/asio/awaitable.hpp>

namespace kelvane {

class PronunciationController {
public:
    template <class T> using Task = boost::asio::awaitable<T>;
    using Bytes = std::string;

    virtual ~PronunciationController() = default;

    virtual Task<Bytes> pronunciationInfoJSON();
    virtual Task<Bytes> pronunciationSuggest(Bytes json);
    virtual Task<Bytes> pronunciationPreview(Bytes json);
    virtual Task<std::optional<Bytes>> pronunciationPreviewAudio(std::string id);
};

using PronunciationControllerPtr = std::shared_ptr<PronunciationController>;

} // namespace kelvane
