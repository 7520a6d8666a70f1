#include "app/status/QRCode.hpp"

#include <algorithm>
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
    const auto* bytes = reinterpret_cast<const unsigned char*>(data.data());
    const int length = static_cast<int>(data.size());
    // Byte mode keeps the address exactly as written; version 0 lets the library choose the size.
    // Beyond ASCII the code says that its bytes are UTF-8 (ECI 26): without it readers guess the
    // character set, and some take two UTF-8 bytes for one Shift JIS character.
    const bool ascii =
        std::all_of(data.begin(), data.end(), [](char c) { return (static_cast<unsigned char>(c) & 0x80) == 0; });
    std::unique_ptr<QRcode, decltype(&QRcode_free)> code(nullptr, &QRcode_free);
    if (ascii) {
        code.reset(QRcode_encodeData(length, bytes, 0, level));
    } else {
        std::unique_ptr<QRinput, decltype(&QRinput_free)> input(QRinput_new2(0, level), &QRinput_free);
        if (input && QRinput_appendECIheader(input.get(), 26) == 0 &&
            QRinput_append(input.get(), QR_MODE_8, length, bytes) == 0)
            code.reset(QRcode_encodeInput(input.get()));
    }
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
