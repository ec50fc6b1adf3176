/* The floor of a replay check's cost, for the check benchmark: a process that does only what any
   check must, start the game library with its no-display driver and read the replay file, so
   what the game spends above it is its own. */
#include <allegro.h>
#include <errno.h>
#include <stdio.h>
#include <stdlib.h>

int main(int argc, char **argv) {
  static unsigned char buffer[1 << 16];
  size_t total = 0, n;
  FILE *f;
  if (argc != 2 || install_allegro(SYSTEM_NONE, &errno, atexit) != 0) return 1;
  f = fopen(argv[1], "rb");
  if (!f) return 1;
  while ((n = fread(buffer, 1, sizeof buffer, f)) > 0) total += n;
  fclose(f);
  return total > 0 ? 0 : 1;
}
END_OF_MAIN()
