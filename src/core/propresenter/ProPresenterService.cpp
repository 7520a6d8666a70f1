#include "core/propresenter/ProPresenterService.hpp"
