#include "Ablauf.hpp"

#include <fstream>

int karteOf(const Ablauf& ablauf) { return ablauf.karte; }
std::ifstream demo() { return std::ifstream("demo/Ablauf.hpp"); }
