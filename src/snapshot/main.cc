// cgasnap: the resident CGA snapshot utility. Its capture daemon is not built yet.
#include <cstdio>
#include <cstring>

int main(int argc, char** argv) {
  if (argc > 1 && std::strcmp(argv[1], "--version") == 0) {
    std::puts("cgasnap 1.62");
    return 0;
  }
  std::fputs("cgasnap: the snapshot daemon is not available in this build.\n", stderr);
  return 1;
}
