#include "server/photo/RowScaler.hpp"

#include <algorithm>
#include <cmath>

namespace kelvane {

namespace {

// For each of `target` positions, the source positions it is made of and their weights.
std::vector<RowScaler::Taps> scalerTaps(int source, int target)
{
    std::vector<RowScaler::Taps> taps(static_cast<std::size_t>(target));
    const double scale = static_cast<double>(source) / target;
    for (int i = 0; i < target; ++i) {
        auto& t = taps[static_cast<std::size_t>(i)];
        if (scale >= 1) {
            const double from = i * scale, to = (i + 1) * scale;
            t.first = std::clamp(static_cast<int>(std::floor(from)), 0, source - 1);
            const int last = std::clamp(static_cast<int>(std::ceil(to)) - 1, t.first, source - 1);
            double total = 0;
            for (int j = t.first; j <= last; ++j) {
                const double covered = std::min(to, j + 1.0) - std::max(from, static_cast<double>(j));
                const double w = std::max(covered, 0.0);
                t.weights.push_back(static_cast<float>(w));
                total += w;
            }
            for (auto& w : t.weights) w = static_cast<float>(w / total);
        } else {
            const double centre = std::clamp((i + 0.5) * scale - 0.5, 0.0, source - 1.0);
            t.first = static_cast<int>(std::floor(centre));
            const double fraction = centre - t.first;
            if (t.first + 1 < source && fraction > 0)
                t.weights = {static_cast<float>(1 - fraction), static_cast<float>(fraction)};
            else
                t.weights = {1.0f};
        }
    }
    return taps;
}

std::uint8_t toByte(float value) { return static_cast<std::uint8_t>(std::clamp(std::lround(value), 0L, 255L)); }

} // namespace

RowScaler::RowScaler(int sourceWidth, int sourceHeight, int width, int height)
    : sourceHeight_(sourceHeight), columns_(scalerTaps(sourceWidth, width)), rows_(scalerTaps(sourceHeight, height)),
      result_(width, height), scaledRow_(static_cast<std::size_t>(width) * 3)
{
}

void RowScaler::addRow(const std::uint8_t* row)
{
    if (nextSourceRow_ >= sourceHeight_) return;
    const int y = nextSourceRow_++;
    for (std::size_t x = 0; x < columns_.size(); ++x) {
        const auto& t = columns_[x];
        float r = 0, g = 0, b = 0;
        const std::uint8_t* p = row + static_cast<std::size_t>(t.first) * 3;
        for (float w : t.weights) {
            r += w * p[0];
            g += w * p[1];
            b += w * p[2];
            p += 3;
        }
        scaledRow_[x * 3] = r;
        scaledRow_[x * 3 + 1] = g;
        scaledRow_[x * 3 + 2] = b;
    }
    while (nextOpen_ < static_cast<int>(rows_.size()) && rows_[static_cast<std::size_t>(nextOpen_)].first <= y)
        open_.push_back(OpenRow{nextOpen_++, std::vector<float>(scaledRow_.size(), 0.0f)});
    for (auto& o : open_) {
        const auto& t = rows_[static_cast<std::size_t>(o.index)];
        const auto k = static_cast<std::size_t>(y - t.first);
        if (k >= t.weights.size()) continue;
        const float w = t.weights[k];
        for (std::size_t i = 0; i < o.sums.size(); ++i) o.sums[i] += w * scaledRow_[i];
    }
    closeFinishedRows();
}

void RowScaler::closeFinishedRows()
{
    const int done = nextSourceRow_ - 1;
    while (!open_.empty()) {
        const auto& t = rows_[static_cast<std::size_t>(open_.front().index)];
        if (t.first + static_cast<int>(t.weights.size()) - 1 > done) break;
        std::uint8_t* out = result_.row(open_.front().index);
        for (std::size_t i = 0; i < open_.front().sums.size(); ++i) out[i] = toByte(open_.front().sums[i]);
        open_.pop_front();
    }
}

RGBImage RowScaler::finish()
{
    open_.clear();
    return std::move(result_);
}

RGBImage RowScaler::scaleRegion(const RGBImage& source, int left, int top, int regionWidth, int regionHeight, int width,
                                int height)
{
    RowScaler scaler(regionWidth, regionHeight, width, height);
    for (int y = top; y < top + regionHeight; ++y) scaler.addRow(source.row(y) + static_cast<std::size_t>(left) * 3);
    return scaler.finish();
}

} // namespace kelvane
