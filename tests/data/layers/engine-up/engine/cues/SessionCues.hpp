#pragma once

#include "engine/seam/SessionHost.hpp"
