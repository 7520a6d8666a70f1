#pragma once

#include "server/http/Router.hpp"
