// vexo: the hypertext documentation reader.
#include <cstdio>

int main() {
  std::puts("vexo 1.62");
  return 0;
}
