// Links one layer's whole archive with the layers below it: nothing runs this program.
int main() { return 0; }
