#include "RunningOrder.hpp"

#include <fstream>

int cardOf(const RunningOrder& runningOrder) { return runningOrder.card; }
std::ifstream demo() { return std::ifstream("demo/Ablauf.hpp"); }
