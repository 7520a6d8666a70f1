#pragma once

#include "core/http/Request.hpp"
