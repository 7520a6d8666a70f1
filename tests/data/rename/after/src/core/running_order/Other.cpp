static int value = 3;
int other() { return value; }
struct Lesung {};
const char* again = "--gtest_filter=Lesung.*";
