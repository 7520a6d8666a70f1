#include "platform/translation/OnDeviceModels.hpp"

#include <stdexcept>

namespace kelvane {
namespace {

// Until a runtime is built in, no model is installed or offered.
class NoOnDeviceModels final : public OnDeviceModelCatalog {
public:
    std::vector<OnDeviceModelInfo> installed() const override { return {}; }
    OnDeviceModelInfo chosen() const override { return {}; }
    std::shared_ptr<OnDeviceModel> load(const OnDeviceModelInfo&) override
    {
        throw std::runtime_error("Kein Übersetzungsmodell auf diesem Rechner");
    }
    void install(const std::string&, const std::function<void(double)>&, std::stop_token) override
    {
        throw std::runtime_error("Übersetzungsmodelle können hier nicht geladen werden");
    }
};

} // namespace

std::shared_ptr<OnDeviceModelCatalog> makeOnDeviceModelCatalog(std::filesystem::path)
{
    return std::make_shared<NoOnDeviceModels>();
}

} // namespace kelvane
