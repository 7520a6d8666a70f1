#pragma once

#include "engine/session/LiveSession.hpp"
