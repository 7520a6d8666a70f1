static int value = 3;
int other() { return value; }
