// The keyboard is standard input: a terminal switched to raw input at the
// first key, or a pipe or file that scripts the keys. Both are decoded the
// same way; the end of input ends a lone Esc, and a key needed after it
// ends the run. Characters typed beyond ASCII arrive as UTF-8 and are
// given as their code page 437 bytes.
#include <poll.h>
#include <unistd.h>

#include <cerrno>
#include <cstring>

#include "os/console.h"
#include "os/cp437.h"
#include "os/key_decode.h"
#include "os/posix_backend.h"
#include "os/terminal.h"

namespace os {

namespace {

// How long the rest of a sequence may take before an Esc stands alone.
constexpr int kEscWaitMs = 50;

// Only the main thread reads keys.
unsigned char pending[64];
std::size_t head = 0, tail = 0;
bool ended = false;
OpenSequence open_sequence = OpenSequence::kNone;  // dropped as its rest comes

void ReadSome() {
  if (head == tail) head = tail = 0;
  if (head > 0) {
    std::memmove(pending, pending + head, tail - head);
    tail -= head;
    head = 0;
  }
  for (;;) {
    ssize_t n = ::read(STDIN_FILENO, pending + tail, sizeof pending - tail);
    if (n < 0 && errno == EINTR) continue;
    // A read error (a terminal hung up, no standard input) is the end too.
    if (n <= 0) {
      ended = true;
      return;
    }
    tail += static_cast<std::size_t>(n);
    return;
  }
}

bool MoreWithin(int ms) {
  pollfd p{STDIN_FILENO, POLLIN, 0};
  for (;;) {
    int n = ::poll(&p, 1, ms);
    if (n < 0 && errno == EINTR) continue;
    return n != 0;  // readable, hung up or failed: the read will tell
  }
}

}  // namespace

std::uint16_t PosixBackend::KbdCharIn(KBDKEYINFO* key, std::uint16_t, std::uint16_t) {
  TerminalRaw();
  bool waited = false;  // the wait for the rest of a sequence is over
  for (;;) {
    std::uint16_t word = 0;
    std::size_t used = 0;
    std::size_t count = tail - head;
    bool last = ended || waited || count == sizeof pending;
    Decoded d = DecodeKey(pending + head, count, last, &word, &used, Cp437Byte, &open_sequence);
    if (d == Decoded::kKey) {
      head += used;
      // No key of the original keyboard types it: say so, and wait on.
      if (word == kKeyNotInCodePage) {
        const unsigned char bell = 0x07;
        std::uint16_t written = 0;
        ConsoleWrite(&bell, 1, &written);
        waited = false;
        continue;
      }
      key->chChar = static_cast<std::uint8_t>(word & 0xFF);
      key->chScan = static_cast<std::uint8_t>(word >> 8);
      return kNoError;
    }
    if (d == Decoded::kMore && !MoreWithin(kEscWaitMs)) {
      waited = true;
      continue;
    }
    if (d == Decoded::kNothing && ended) break;
    ReadSome();
  }
  TerminalCut(0);
}

}  // namespace os
