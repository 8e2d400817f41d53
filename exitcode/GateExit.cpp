// GATEEXIT: ends with return code 1, whatever its command line. A refused
// caller's door is replaced by this program so that the BBS sees 1.
int main() { return 1; }
