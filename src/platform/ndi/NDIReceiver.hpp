#pragma once

#include <optional>
#include <string>

#include "platform/ndi/NDIAPI.hpp"

namespace kelvane {

// One receiver of a loaded runtime, for a capture thread. The library may keep pointers to the
// source, address and receiver name while the receiver lives, so they are kept here with it.
class NDIReceiver {
public:
    explicit NDIReceiver(NDIAPI api) : api_(api) {}
    ~NDIReceiver() { close(); }
    NDIReceiver(const NDIReceiver&) = delete;
    NDIReceiver& operator=(const NDIReceiver&) = delete;

    // Connects to `source`, at `url` when it is known; `settings` gives the formats asked for.
    // Without a handle when the runtime refuses.
    void open(const std::string& source, const std::optional<std::string>& url, const std::string& name,
              ndi::RecvCreateV3 settings = {})
    {
        close();
        source_ = source;
        url_ = url.value_or("");
        name_ = name;
        settings.sourceToConnectTo.name = source_.c_str();
        settings.sourceToConnectTo.urlAddress = url ? url_.c_str() : nullptr;
        settings.receiverName = name_.c_str();
        handle_ = api_.recvCreateV3(&settings);
    }
    void close()
    {
        if (handle_) api_.recvDestroy(handle_);
        handle_ = nullptr;
    }
    ndi::RecvInstance handle() const { return handle_; }

private:
    NDIAPI api_;
    ndi::RecvInstance handle_ = nullptr;
    std::string source_, url_, name_;
};

} // namespace kelvane
