#pragma once

#include "engine/cues/SessionCues.hpp"
