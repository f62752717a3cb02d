/* The first screen's reference: a small C program, built and linked the
 * ordinary way, that writes a frame to its terminal in one write and
 * exits. The frame comes on descriptor 3, read in one call, so that the
 * program holds nothing but the bytes it writes.
 *
 *   frame_painter 3<FRAME */
#include <unistd.h>

int main(void) {
  static char frame[1 << 16];
  ssize_t n = read(3, frame, sizeof frame);
  if (n <= 0) return 1;
  return write(1, frame, (size_t)n) == n ? 0 : 1;
}
