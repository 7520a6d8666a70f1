#pragma once

#include "core/util/Clock.hpp"
