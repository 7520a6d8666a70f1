/*
 * Finds faces with a Haar cascade, drops those too narrow, and hands on the rest as boxes with the
 * origin moved to the bottom left. check() goes further: it crops the widest face, makes a
 * descriptor of the crop and compares it with the one kept from earlier pictures to decide
 * `fresh`. That memory belongs to the watcher, so the order of check() calls matters and `at` must
 * use the same unit as `gap`. The static functions keep no such memory between pictures.
 */
#include "platform/vision/FaceWatcher.hpp"

#include <algorithm>
#include <chrono>
#include <cmath>
#include <filesystem>

#include <opencv2/imgcodecs.hpp>
#include <opencv2/imgproc.hpp>
#include <opencv2/objdetect.hpp>

namespace kelvane {

namespace {

const char* const haarCascadeFile = "haarcascade_frontalface_default.xml";

// The cascade file, looked for once; each thread loads its own classifier from it, as
// detectMultiScale keeps scratch state in the classifier.
struct HaarCascade {
    std::string path;
};

// Never destroyed: the face checks run on a pool that is never joined, and one still loading
// its classifier when the program exits would read the path after the statics are gone.
const HaarCascade& haarCascade()
{
    // The first directory that holds the file wins. If none does, the path stays empty, which
    // threadCascade() takes as having no classifier.
    static const HaarCascade* const cascade = [] {
        for (const char* dir : {"/usr/share/opencv4/haarcascades", "/usr/share/opencv/haarcascades",
                                "/usr/local/share/opencv4/haarcascades"}) {
            std::error_code error;
            auto path = std::filesystem::path(dir) / haarCascadeFile;
            if (std::filesystem::exists(path, error)) return new HaarCascade{path.string()};
        }
        return new HaarCascade{};
    }();
    return *cascade;
}

cv::CascadeClassifier* threadCascade()
{
    thread_local std::unique_ptr<cv::CascadeClassifier> classifier;
    thread_local bool tried = false;
    if (!tried) {
        // Set before the load, so a missing or broken cascade file costs a thread one attempt and
        // not one per picture.
        tried = true;
        const auto& path = haarCascade().path;
        if (!path.empty()) {
            auto c = std::make_unique<cv::CascadeClassifier>();
            if (c->load(path)) classifier = std::move(c);
        }
    }
    return classifier.get();
}

double faceSecondsSince(std::chrono::steady_clock::time_point start)
{
    return std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
}

// Flips the vertical origin: a face at y 0.2 with height 0.3 ends 0.5 below the top, so its box
// starts at 1 - 0.2 - 0.3 = 0.5 above the bottom.
VideoFaceFrame faceBox(const FaceWatcher::Face& g)
{
    return VideoFaceFrame::vision(g.x, 1 - g.y - g.height, g.width, g.height);
}

// Cuts the face out with a margin of 15 % of its size on each side, held inside the picture. At
// 1000 pixels wide, a face at x 0.4 with width 0.2 gives columns of about 370 to 630.
std::optional<VideoFrame> faceCrop(const VideoFrame& picture, const FaceWatcher::Face& g)
{
    const double w = picture.width, h = picture.height;
    const double x0 = std::max(0.0, (g.x - 0.15 * g.width) * w);
    const double y0 = std::max(0.0, (g.y - 0.15 * g.height) * h);
    const double x1 = std::min(w, (g.x + 1.15 * g.width) * w);
    const double y1 = std::min(h, (g.y + 1.15 * g.height) * h);
    const int left = static_cast<int>(std::floor(x0)), top = static_cast<int>(std::floor(y0));
    const int right = static_cast<int>(std::ceil(x1)), bottom = static_cast<int>(std::ceil(y1));
    if (right <= left || bottom <= top) return std::nullopt;
    VideoFrame out(right - left, bottom - top);
    for (int y = 0; y < out.height; ++y)
        std::copy_n(picture.pixel(left, top + y), static_cast<std::size_t>(out.width) * 3, out.pixel(0, y));
    return out;
}

} // namespace

FaceWatcher::FaceWatcher() : recognizer_(standard()) {}

FaceWatcher::FaceWatcher(Recognizer recognizer) : recognizer_(std::move(recognizer)) {}

bool FaceWatcher::isAvailable() { return threadCascade() != nullptr; }

std::vector<FaceWatcher::Face> FaceWatcher::hairFaces(const VideoFrame& picture)
{
    std::vector<Face> out;
    auto* cascade = threadCascade();
    if (!cascade || picture.empty()) return out;
    std::vector<cv::Rect> found;
    // The checks run on pools whose threads outlive main(): one still searching when the process
    // ends finds OpenCV's thread-local storage torn down, and OpenCV throws. A search OpenCV
    // fails finds no face rather than ending the program.
    try {
        cv::Mat rgb(picture.height, picture.width, CV_8UC3, const_cast<std::uint8_t*>(picture.rgb.data()));
        cv::Mat gray;
        cv::cvtColor(rgb, gray, cv::COLOR_RGB2GRAY);
        cv::equalizeHist(gray, gray);
        // Faces narrower than 2 % of the picture never count anywhere, so the search starts there.
        const int smallest = std::max(20, picture.width / 50);
        // For a picture 1920 wide the search starts at 38 pixels; at 640 the division gives 12, so
        // the floor of 20 applies.
        cascade->detectMultiScale(gray, found, 1.1, 3, 0, cv::Size(smallest, smallest));
    } catch (const cv::Exception&) {
        return out;
    }
    for (const auto& r : found)
        out.push_back(Face{double(r.x) / picture.width, double(r.y) / picture.height, double(r.width) / picture.width,
                           double(r.height) / picture.height});
    return out;
}

FaceWatcher::Recognizer FaceWatcher::standard()
{
    return Recognizer{&FaceWatcher::hairFaces,
                      [](const VideoFrame& crop) -> std::optional<LBPColourFeature> {
                          auto m = LBPColourFeature::from(crop);
                          // An empty descriptor must become a missing one: its distance to any
                          // other is 0, which check() would read as the same person.
                          if (m.empty()) return std::nullopt;
                          return m;
                      },
                      [](const LBPColourFeature& a, const LBPColourFeature& b) { return a.distance(b); }};
}

void FaceWatcher::reset()
{
    lastPrint_.reset();
    lastFaceAt_ = 0;
    pendingNew_ = 0;
}

FaceWatcher::Result FaceWatcher::check(const VideoFrame& picture, double at)
{
    const auto started = std::chrono::steady_clock::now();
    Result out;
    std::vector<Face> kept;
    for (const auto& g : recognizer_.faces ? recognizer_.faces(picture) : std::vector<Face>{})
        if (g.width >= minFaceWidth) kept.push_back(g);
    out.faces = static_cast<int>(kept.size());
    for (const auto& g : kept) out.frame.push_back(faceBox(g));
    // A picture without a kept face leaves the state alone: the gap goes on growing and a pending
    // odd picture stays counted.
    if (kept.empty()) {
        out.seconds = faceSecondsSince(started);
        return out;
    }
    const Face* largest = &kept.front();
    for (const auto& g : kept)
        if (g.width > largest->width) largest = &g;
    // Must be worked out before lastFaceAt_ is overwritten. With a gap of 1.5 and the last face at
    // 10.0, a face at 11.6 is gapped and one at 11.4 is not.
    const bool gapped = at - lastFaceAt_ >= gap;
    lastFaceAt_ = at;

    bool updated = false;
    auto crop = faceCrop(picture, *largest);
    std::optional<LBPColourFeature> print;
    if (crop && recognizer_.feature) print = recognizer_.feature(*crop);
    if (print) {
        if (!lastPrint_) {
            lastPrint_ = std::move(print);
            updated = gapped;
        } else {
            const float distance = recognizer_.distance ? recognizer_.distance(*print, *lastPrint_) : 0.0f;
            // The first odd picture leaves the kept print in place, so the second is measured
            // against the old person too. With a limit of 0.6, distances of 0.7 and 0.8 raise the
            // count to 1, then 2, and the new print takes over.
            if (distance > newDistance) {
                // One odd picture is not a new person: two in a row are.
                if (++pendingNew_ >= 2) {
                    pendingNew_ = 0;
                    lastPrint_ = std::move(print);
                    updated = true;
                }
            } else {
                // A match clears the count and renews the print, so slow changes in light or pose
                // are followed.
                pendingNew_ = 0;
                lastPrint_ = std::move(print);
            }
        }
    }
    // A face after a gap is reported even if it is the same person, provided a print exists from
    // this picture or an earlier one.
    if (gapped && lastPrint_) updated = true;
    out.fresh = updated;
    out.seconds = faceSecondsSince(started);
    return out;
}

std::vector<VideoFaceFrame> FaceWatcher::frame(const Recognizer& recognizer, const VideoFrame& picture, double minWidth)
{
    std::vector<Face> kept;
    for (const auto& g : recognizer.faces ? recognizer.faces(picture) : std::vector<Face>{})
        if (g.width >= minWidth) kept.push_back(g);
    // Sorting has to come before the cut, so that the narrowest faces are dropped; equal widths
    // keep the detector's order.
    std::stable_sort(kept.begin(), kept.end(), [](const Face& a, const Face& b) { return a.width > b.width; });
    if (kept.size() > 12) kept.resize(12);
    std::vector<VideoFaceFrame> out;
    for (const auto& g : kept) out.push_back(faceBox(g));
    return out;
}

std::vector<VideoFaceFrame> FaceWatcher::frame(const VideoFrame& picture, double minWidth)
{
    return frame(standard(), picture, minWidth);
}

std::optional<VideoFrame> FaceWatcher::decode(const std::string& jpeg)
{
    if (jpeg.empty()) return std::nullopt;
    const cv::Mat data(1, static_cast<int>(jpeg.size()), CV_8UC1, const_cast<char*>(jpeg.data()));
    cv::Mat bgr;
    try {
        bgr = cv::imdecode(data, cv::IMREAD_COLOR);
    } catch (const cv::Exception&) {
        return std::nullopt;
    }
    if (bgr.empty()) return std::nullopt;
    VideoFrame picture(bgr.cols, bgr.rows);
    // A view of picture.rgb, not a copy. Its size and type match the result of cvtColor(), so
    // OpenCV writes straight into that buffer; on a mismatch it would allocate another and leave
    // the picture unfilled.
    cv::Mat rgb(picture.height, picture.width, CV_8UC3, picture.rgb.data());
    cv::cvtColor(bgr, rgb, cv::COLOR_BGR2RGB);
    return picture;
}

std::vector<VideoFaceFrame> FaceWatcher::frame(const std::string& jpeg, double minWidth)
{
    auto picture = decode(jpeg);
    if (!picture) return {};
    return frame(*picture, minWidth);
}

// Uses the built-in cascade and descriptor, whatever Recognizer a watcher holds. The crop comes
// from faceCrop() as in check(), so the margin is the same and the two descriptors can be
// compared.
std::optional<LBPColourFeature> FaceWatcher::feature(const std::string& jpeg, double minWidth)
{
    auto picture = decode(jpeg);
    if (!picture) return std::nullopt;
    std::vector<Face> kept;
    for (const auto& g : hairFaces(*picture))
        if (g.width >= minWidth) kept.push_back(g);
    if (kept.empty()) return std::nullopt;
    const Face* largest = &kept.front();
    for (const auto& g : kept)
        if (g.width > largest->width) largest = &g;
    auto crop = faceCrop(*picture, *largest);
    if (!crop) return std::nullopt;
    auto m = LBPColourFeature::from(*crop);
    if (m.empty()) return std::nullopt;
    return m;
}

} // namespace kelvane
