// The platform's messages and answers as any bytes: the sender link's messages, the schedule
// and speaker answers, the visitor link's audio frames, the signed-in link's reply and the
// sign-in callback's request line. None may crash or throw; a decoded frame holds exactly the
// samples its length allows, and a callback's code always has the login-code form.

#include <cstdint>
#include <cstdlib>
#include <string>

#include "core/platform_client/AccountWebLink.hpp"
#include "core/platform_client/BrowserSignIn.hpp"
#include "core/platform_client/PlatformAudio.hpp"
#include "core/platform_client/PlatformMessage.hpp"
#include "core/platform_client/PlatformSpeaker.hpp"
#include "core/platform_client/ScheduleEvent.hpp"
#include "core/platform_client/SenderNotice.hpp"

using namespace kelvane;

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size)
{
    const std::string_view bytes(reinterpret_cast<const char*>(data), size);
    (void)PlatformMessage::read(bytes);
    (void)ScheduleEvent::read(bytes, 1.0e9);
    (void)PlatformSpeaker::list(bytes);
    (void)SenderNotice::read(bytes);
    if (auto link = AccountWebLink::url(boost::urls::url("https://konto.example/basis"), bytes))
        if (link->host() != "konto.example") std::abort();
    if (auto frame = PlatformAudio::decodeFrame(bytes)) {
        const std::size_t expected = bytes[1] == 2 ? size - 8 : (size - 8) / 2;
        if (frame->samples.size() != expected || frame->rate < 8000 || frame->rate > 96000) std::abort();
        for (float s : frame->samples)
            if (!(s >= -1.0f && s < 1.0f)) std::abort();
    }
    if (auto callback = BrowserSignIn::evaluateCallback(bytes, "state-1"))
        if (callback->art == BrowserSignIn::Callback::Kind::code &&
            !callback->text.starts_with(BrowserSignIn::codePrefix))
            std::abort();
    return 0;
}
