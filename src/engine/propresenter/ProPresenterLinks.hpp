#pragma once

// How the program makes its ProPresenter link: the HTTP link with Tesseract for picture-only
// slides and the glossary suggester's name finder for the names on slides.

#include "core/propresenter/ProPresenterService.hpp"

namespace kelvane {

ProPresenterLinkMakers standardProPresenterLinks();

} // namespace kelvane
