#pragma once

#include "server/Route.hpp"
