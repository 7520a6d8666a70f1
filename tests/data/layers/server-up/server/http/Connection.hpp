#pragma once

#include "server/routing/RouteContext.hpp"
