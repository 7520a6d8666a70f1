#include "app/speakers/HoerprobeSpieler.hpp"

#include "platform/audio/ClipPlayer.hpp"

namespace kelvane {

namespace {

class PulseHoerprobeSpieler final : public HoerprobeSpieler {
public:
    void spielen(std::string daten) override { player_.play(std::move(daten)); }

private:
    ClipPlayer player_;
};

} // namespace

HoerprobeSpielerPtr makePulseHoerprobeSpieler() { return std::make_shared<PulseHoerprobeSpieler>(); }

} // namespace kelvane
