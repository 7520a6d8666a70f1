#pragma once

// The recognizer model as the desk's input page installs it by name. The download runs in the
// engine; how far it has come is part of the status (SessionInfo::modelDownload), which the
// window mirrors anyway. The default answers as an engine without model downloads.

#include <memory>
#include <optional>
#include <string>

#include <boost/asio/awaitable.hpp>

namespace kelvane {

class SpeechModelEngine {
public:
    template <class T> using Task = boost::asio::awaitable<T>;

    virtual ~SpeechModelEngine() = default;

    // The operator's go for the model `name` ("tiny", "base", "small"); nothing is fetched
    // before it. Answers why it was refused (German: an unknown name, another model still
    // downloading), nothing once the download runs. Default: "Sprachmodelle nicht verfügbar".
    virtual Task<std::optional<std::string>> installSpeechModel(std::string name);
    // Stops the download under way; what it fetched is kept for the next go. Default: nothing.
    virtual Task<void> cancelSpeechModel();
};

using SpeechModelEnginePtr = std::shared_ptr<SpeechModelEngine>;

} // namespace kelvane
