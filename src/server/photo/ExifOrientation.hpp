#pragma once

// The EXIF orientation tag of a photo: how the stored pixels must be turned to stand upright.
// Cameras and phones store the sensor's picture as it was read out and only note the way the
// device was held, so a portrait often arrives as a landscape with orientation 6 or 8.
//
// The readers look at untrusted bytes: every offset is checked against the data before use,
// and anything unexpected gives 1 (upright as stored).

#include <string_view>

namespace kelvane {

// 1 to 8 as EXIF numbers them; 1 when the JPEG has no readable Exif block in APP1.
int jpegOrientation(std::string_view jpeg);

// The same for a bare TIFF structure ("II" or "MM" header), as a PNG eXIf chunk holds it.
int tiffOrientation(std::string_view tiff);

} // namespace kelvane
