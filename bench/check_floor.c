/* The floor of a replay check's cost, for the check benchmark: the least a process that checks a
   file must do, start and read the file, as a minimal static program with no library but the C
   library. What skyhop-check spends above it is its own. */
#include <stdio.h>

int main(int argc, char **argv) {
  static unsigned char buffer[1 << 16];
  size_t total = 0, n;
  FILE *f;
  if (argc != 2) return 1;
  f = fopen(argv[1], "rb");
  if (!f) return 1;
  while ((n = fread(buffer, 1, sizeof buffer, f)) > 0) total += n;
  fclose(f);
  return total > 0 ? 0 : 1;
}
