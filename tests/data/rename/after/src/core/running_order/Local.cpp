static int wert = 1;
static int value = 2;
int sum() { return wert + value; }
