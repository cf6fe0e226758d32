// Process entry of brixc.
int main() { return 0; }
