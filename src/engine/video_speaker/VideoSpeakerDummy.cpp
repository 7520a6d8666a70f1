/*
 * Answers picture requests from face descriptors alone. The factory builds a gallery that the
 * responder shares through a shared_ptr, so it lives as long as the responder does. For a picture
 * with a face, the responder looks up the gender in the gallery, adding an unknown face, and then
 * compares the picture with the request's references to name the person.
 */
#include "engine/video_speaker/VideoSpeakerDummy.hpp"

#include <mutex>
#include <sstream>
#include <vector>

#include "core/speakers/FakeVideoSpeaker.hpp"
#include "platform/vision/FaceWatcher.hpp"

namespace kelvane {

namespace {

// The faces seen so far; the responder runs on the io_context's threads, one request each.
struct DummyGallery {
    std::mutex lock;
    std::vector<std::pair<LBPColourFeature, std::string>> people; // guarded by lock
    // Filled before the responder exists and only read afterwards.
    std::vector<std::string> genders;
};

bool dummySame(const LBPColourFeature& a, const std::optional<std::string>& jpeg, float threshold)
{
    if (!jpeg) return false;
    auto other = FaceWatcher::feature(*jpeg);
    return other && a.distance(*other) <= threshold;
}

} // namespace

VideoSpeakerClientPtr makeVideoSpeakerDummy(const std::string& genders, double delaySeconds)
{
    auto gallery = std::make_shared<DummyGallery>();
    std::stringstream list(genders);
    // An unknown entry keeps its place as "unklar", so "m,x,w" still makes the third person a
    // woman.
    for (std::string g; std::getline(list, g, ',');) gallery->genders.push_back(g == "m" || g == "w" ? g : "unklar");
    return std::make_shared<FakeVideoSpeaker>(
        delaySeconds, [gallery](int, const VideoFrameRequest& request) -> std::optional<VideoVerdict> {
            auto print = FaceWatcher::feature(request.picture);
            if (!print) return std::nullopt;
            const float threshold = FaceWatcher{}.newDistance;
            std::string gender = "unklar";
            {
                // Search and insertion share one lock; otherwise two requests with the same new
                // face could both add it and use up two genders.
                std::lock_guard guard(gallery->lock);
                const std::pair<LBPColourFeature, std::string>* best = nullptr;
                float bestDistance = threshold;
                for (const auto& p : gallery->people)
                    if (float d = print->distance(p.first); d <= bestDistance) {
                        best = &p;
                        bestDistance = d;
                    }
                if (best) {
                    gender = best->second;
                } else {
                    // The size before insertion is the new person's index: the first face takes
                    // genders[0].
                    const std::size_t n = gallery->people.size();
                    gender = n < gallery->genders.size() ? gallery->genders[n] : "unklar";
                    gallery->people.emplace_back(*print, gender);
                }
            }
            std::string person = "unklar";
            // Without a current reference there is nothing to compare, so the person stays
            // "unklar".
            if (request.current) {
                if (dummySame(*print, request.current, threshold))
                    person = "gleich";
                else if (dummySame(*print, request.previous, threshold))
                    person = "vorher";
                else
                    person = "neu";
            }
            return VideoVerdict("nah", true, person, gender, 0.85);
        });
}

} // namespace kelvane
