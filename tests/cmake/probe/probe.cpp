// Defines one function that takes no arguments and returns zero.
int vexProbe() { return 0; }
