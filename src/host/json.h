#pragma once
// One JSON type for the whole host: objects keep their members in insertion order, so
// answers come out in declaration order.
#include <nlohmann/json.hpp>

namespace velmora {
using Json = nlohmann::ordered_json;
}
