// The program of a layer's link check (src/CMakeLists.txt): it is linked
// with every object of the layer and the layers before it, and does nothing.
int main() { return 0; }
