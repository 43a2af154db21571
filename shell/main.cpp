// tarsen: looks inside Quick Libraries.
#include <cstdio>
#include <cstring>

int main(int argc, char** argv) {
    if (argc > 1 && std::strcmp(argv[1], "--version") == 0) {
        std::printf("tarsen %s\n", TARSEN_VERSION);
        return 0;
    }
    std::fprintf(stderr, "tarsen: the program shell is not built yet\n");
    return 2;
}
