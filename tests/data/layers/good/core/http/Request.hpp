#pragma once

#include "Clock.hpp"
#include "core/util/Clock.hpp"
