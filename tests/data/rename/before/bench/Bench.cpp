#include <fstream>

// Reads predigt.tsv beside this file.
std::ifstream sermon() { return std::ifstream("predigt.tsv"); }
