#include "core/http/Request.hpp"
#include "nlohmann/json.hpp"
