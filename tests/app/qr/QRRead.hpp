#pragma once

// Reads QR codes back from a picture with a reader that is not ours (zbarimg), so every drawn
// code is checked the way a phone would read it.

#include <QImage>
#include <string>
#include <vector>

namespace kelvane::apptest {

// The texts of every code found, one per code; empty when none could be read.
std::vector<std::string> qrRead(const QImage& image);

} // namespace kelvane::apptest
