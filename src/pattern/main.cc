// gpattern: the CGA graphics test pattern. Its graphics output is not built yet.
#include <cstdio>
#include <cstring>

int main(int argc, char** argv) {
  if (argc > 1 && std::strcmp(argv[1], "--version") == 0) {
    std::puts("gpattern 1.62");
    return 0;
  }
  std::fputs("gpattern: the graphics test pattern is not available in this build.\n", stderr);
  return 1;
}
