static int wert = 3;
int other() { return wert; }
