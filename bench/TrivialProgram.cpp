// A trivial C++ program: one line through std::cout. What starting a C++
// process costs, the floor of screendump's start-up in dump_bench.
#include <iostream>

int main() { std::cout << "\n"; }
