#include "app/status/QRCode.hpp"

#include <memory>
#include <string>

#include <qrencode.h>

namespace kelvane {

std::optional<QRMatrix> QRMatrix::encode(std::string_view text, std::string_view correction)
{
    if (text.empty()) return std::nullopt;
    const QRecLevel level = correction == "L"   ? QR_ECLEVEL_L
                            : correction == "Q" ? QR_ECLEVEL_Q
                            : correction == "H" ? QR_ECLEVEL_H
                                                : QR_ECLEVEL_M;
    const std::string data(text);
    // Byte mode keeps the address exactly as written; version 0 lets the library choose the size.
    std::unique_ptr<QRcode, decltype(&QRcode_free)> code(
        QRcode_encodeData(static_cast<int>(data.size()), reinterpret_cast<const unsigned char*>(data.data()), 0, level),
        &QRcode_free);
    if (!code || code->width <= 0) return std::nullopt;
    QRMatrix matrix;
    matrix.size = code->width;
    matrix.modules.resize(static_cast<std::size_t>(code->width) * static_cast<std::size_t>(code->width));
    for (std::size_t i = 0; i < matrix.modules.size(); ++i) matrix.modules[i] = (code->data[i] & 1) != 0;
    return matrix;
}

std::vector<QRMatrix::Run> QRMatrix::darkRuns() const
{
    std::vector<Run> runs;
    if (size <= 0) return runs;
    for (int y = 0; y < size; ++y)
        for (int x = 0; x < size;) {
            if (!dark(x, y)) {
                ++x;
                continue;
            }
            const int start = x;
            while (x < size && dark(x, y)) ++x;
            runs.push_back(Run{start, y, x - start, 1});
        }
    return runs;
}

} // namespace kelvane
