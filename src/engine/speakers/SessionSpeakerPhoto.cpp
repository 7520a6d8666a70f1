// A speaker card's new photo: any JPEG or PNG the window or the admin page hands in is turned
// upright, made small (at most 400 pixels on the long side) and kept as a JPEG beside the cards.

#include "core/control/ControllerError.hpp"
#include "core/speakers/SpeakerProfileStore.hpp"
#include "core/util/AtomicFile.hpp"
#include "core/util/OffThread.hpp"
#include "core/util/StrandEntry.hpp"
#include "engine/speakers/SessionSpeakers.hpp"
#include "platform/vision/VideoTestPattern.hpp"
#include "server/photo/PhotoCodec.hpp"

namespace kelvane {

namespace {

constexpr int speakerPhotoSide = 400;
constexpr double speakerPhotoQuality = 0.82;

// The small upright JPEG of a picture; none for bytes that are no readable JPEG or PNG.
std::optional<std::string> speakerPhotoJPEG(const std::string& image)
{
    const auto small = uprightThumbnail(image, speakerPhotoSide);
    if (!small || small->width <= 0 || small->height <= 0) return std::nullopt;
    VideoFrame frame(small->width, small->height);
    frame.rgb = small->pixels;
    return VideoFrameJPEG::encode(frame, small->width, speakerPhotoQuality);
}

} // namespace

std::optional<std::string> SessionSpeakers::preparedSpeakerPhoto(const std::string& image)
{
    return speakerPhotoJPEG(image);
}

SessionSpeakers::Task<SessionSpeakers::Bytes> SessionSpeakers::setSpeakerPhoto(std::string id, Bytes image)
{
    KELVANE_ENTER_STRAND(setup_.executor, setSpeakerPhoto(std::move(id), std::move(image)));
    knownCard(id);
    // A camera picture of many megapixels is decoded off the strand.
    auto shrink = [image = std::move(image)] { return speakerPhotoJPEG(image); };
    const std::optional<std::string> jpeg = co_await offThread(std::move(shrink));
    // The picture reader knows JPEG and PNG; a phone's HEIC picture has to be converted first.
    if (!jpeg) throw ControllerError::badRequest("Bild nicht lesbar (JPEG oder PNG nehmen)");
    // The card may have gone while the picture was made small.
    const auto store = host_.cards();
    std::optional<std::string> failure;
    bool diskFault = false;
    try {
        if (!store->setPhoto(id, *jpeg)) throw ControllerError::badRequest("Sprecher unbekannt");
    } catch (const FileError& e) {
        failure = e.what();
        diskFault = dynamic_cast<const WriteError*>(&e) != nullptr;
    }
    if (failure) {
        host_.note(LogLevel::error, "Foto der Sprecherkarte nicht gespeichert: " + *failure);
        // A disk that takes nothing is no fault of the request.
        if (diskFault) throw ControllerError::unavailable("Foto nicht gespeichert: " + *failure);
        throw ControllerError::badRequest("Foto nicht gespeichert: " + *failure);
    }
    if (const auto card = store->profile(id)) host_.note(LogLevel::info, "Foto für „" + card->name + "“ gespeichert");
    // The voice director's status shows the card with its picture.
    host_.updateVoiceContext("Foto", std::nullopt);
    co_return speakersDocument();
}

} // namespace kelvane
