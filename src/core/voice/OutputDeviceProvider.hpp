#pragma once

#include <memory>
#include <vector>

#include "core/voice/OutputDeviceInfo.hpp"

namespace kelvane {

// The output devices for the setup pages, in the system's order. Never fails.
class OutputDeviceProvider {
public:
    virtual ~OutputDeviceProvider() = default;
    virtual std::vector<OutputDeviceInfo> outputDevices() = 0;
};

using OutputDeviceProviderPtr = std::shared_ptr<OutputDeviceProvider>;

} // namespace kelvane
