static int wert = 3;
int other() { return wert; }
struct Lesung {};
const char* again = "--gtest_filter=Lesung.*";
