#include "app/status/QRCode.hpp"

#include <memory>
#include <string>

#include <qrencode.h>

namespace kelvane {

std::optional<QRMatrix> QRMatrix::encode(std::string_view text)
{
    if (text.empty()) return std::nullopt;
    const std::string data(text);
    // Byte mode keeps the address exactly as written; version 0 lets the library choose the size.
    std::unique_ptr<QRcode, decltype(&QRcode_free)> code(
        QRcode_encodeData(static_cast<int>(data.size()), reinterpret_cast<const unsigned char*>(data.data()), 0,
                          QR_ECLEVEL_M),
        &QRcode_free);
    if (!code || code->width <= 0) return std::nullopt;
    QRMatrix matrix;
    matrix.size = code->width;
    matrix.modules.resize(static_cast<std::size_t>(code->width) * static_cast<std::size_t>(code->width));
    for (std::size_t i = 0; i < matrix.modules.size(); ++i) matrix.modules[i] = (code->data[i] & 1) != 0;
    return matrix;
}

} // namespace kelvane
