#include <iostream>

int main() { std::cout << "Kelvane Live\n"; }
