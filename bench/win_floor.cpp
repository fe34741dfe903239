// The floor of the Wine benchmark: a Windows console program that does nothing, built as
// tavo.exe is (static, the same compiler and flags).
int main() { return 0; }
