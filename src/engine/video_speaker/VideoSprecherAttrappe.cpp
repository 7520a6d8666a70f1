/*
 * Judges pictures by comparing face descriptors, with no request to a service. State lives in one
 * gallery, created by the factory and shared with the responder it passes to the client. The
 * responder first settles the gender through the gallery, where an unknown face is entered, and
 * then the person through the request's reference pictures, which do not touch the gallery.
 */
#include "engine/video_speaker/VideoSprecherAttrappe.hpp"

#include <mutex>
#include <sstream>
#include <vector>

#include "core/speakers/FakeVideoSprecher.hpp"
#include "platform/vision/FaceWatcher.hpp"

namespace kelvane {

namespace {

// The faces seen so far; the responder runs on the io_context's threads, one request each.
struct AttrappenGalerie {
    std::mutex lock;
    std::vector<std::pair<LBPFarbMerkmal, std::string>> personen; // guarded by lock
    std::vector<std::string> geschlechter;
};

// A missing picture or one without a descriptor counts as not the same; a distance equal to the
// threshold still matches.
bool attrappeGleich(const LBPFarbMerkmal& a, const std::optional<std::string>& jpeg, float schwelle)
{
    if (!jpeg) return false;
    auto other = FaceWatcher::merkmal(*jpeg);
    return other && a.abstand(*other) <= schwelle;
}

} // namespace

VideoSprecherClientPtr makeVideoSprecherAttrappe(const std::string& geschlechter, double delaySeconds)
{
    auto galerie = std::make_shared<AttrappenGalerie>();
    std::stringstream list(geschlechter);
    for (std::string g; std::getline(list, g, ',');)
        galerie->geschlechter.push_back(g == "m" || g == "w" ? g : "unklar");
    return std::make_shared<FakeVideoSprecher>(
        delaySeconds, [galerie](int, const VideoFrameRequest& request) -> std::optional<VideoVerdict> {
            auto print = FaceWatcher::merkmal(request.bild);
            if (!print) return std::nullopt;
            const float schwelle = FaceWatcher{}.newDistance;
            std::string geschlecht = "unklar";
            {
                // The descriptor is computed before the lock is taken. Search and entry stay under
                // it together, so one new face cannot be entered twice by parallel requests.
                std::lock_guard guard(galerie->lock);
                const std::pair<LBPFarbMerkmal, std::string>* best = nullptr;
                // Starting at the threshold rules out faces further away, so best stays null for a
                // new one.
                float bestDistance = schwelle;
                for (const auto& p : galerie->personen)
                    if (float d = print->abstand(p.first); d <= bestDistance) {
                        best = &p;
                        bestDistance = d;
                    }
                if (best) {
                    geschlecht = best->second;
                } else {
                    const std::size_t n = galerie->personen.size();
                    geschlecht = n < galerie->geschlechter.size() ? galerie->geschlechter[n] : "unklar";
                    galerie->personen.emplace_back(*print, geschlecht);
                }
            }
            std::string person = "unklar";
            if (request.aktuell) {
                // The current reference is tried first, so a face that matches both counts as
                // "gleich".
                if (attrappeGleich(*print, request.aktuell, schwelle))
                    person = "gleich";
                else if (attrappeGleich(*print, request.vorher, schwelle))
                    person = "vorher";
                else
                    person = "neu";
            }
            return VideoVerdict("nah", true, person, geschlecht, 0.85);
        });
}

} // namespace kelvane
