// The keyboard is standard input: a terminal switched to raw input at the
// first key, or a pipe or file that scripts the keys. Both are decoded the
// same way; the end of input ends a lone Esc, and a key needed after it
// ends the run (as a hang-up, when the terminal hung up). Characters typed beyond ASCII arrive as UTF-8 and
// are given as their code page 437 bytes.
#include <poll.h>
#include <termios.h>
#include <unistd.h>

#include <cerrno>
#include <csignal>
#include <cstring>

#include "os/console.h"
#include "os/cp437.h"
#include "os/key_decode.h"
#include "os/posix_backend.h"
#include "os/terminal.h"
#include "os/utf8.h"

namespace os {

namespace {

// How long the rest of a sequence may take before an Esc stands alone.
constexpr int kEscWaitMs = 50;

// Only the main thread reads keys.
unsigned char pending[64];
std::size_t head = 0, tail = 0;
bool ended = false;
int read_error = 0;                                // errno of the read that ended the input, 0 for its end
OpenSequence open_sequence = OpenSequence::kNone;  // dropped as its rest comes
void (*refused_handler)(char32_t) = nullptr;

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
    // Input made non-blocking again by someone sharing it: waited for.
    if (n < 0 && (errno == EAGAIN || errno == EWOULDBLOCK)) {
      pollfd p{STDIN_FILENO, POLLIN, 0};
      ::poll(&p, 1, -1);
      continue;
    }
    // A read error (a terminal hung up, no standard input) is the end too.
    if (n <= 0) {
      ended = true;
      read_error = n < 0 ? errno : 0;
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

// Whether the end of the input is a terminal that hung up, which is then
// the end a SIGHUP gives, whether or not that signal has come yet. A
// terminal in raw input gives no end of its own, but a pipe or a file
// does, and a terminal left in canonical input may (Ctrl+D).
bool HungUp() {
  termios t{};
  // Once hung up a terminal refuses its settings with EIO; a pipe or a
  // file is no terminal (ENOTTY).
  if (::tcgetattr(STDIN_FILENO, &t) != 0) return errno == EIO;
  // Still a terminal: its other side has gone, and the hang-up is under way.
  if (read_error == EIO) return true;
  pollfd p{STDIN_FILENO, POLLIN, 0};
  return ::poll(&p, 1, 0) == 1 && (p.revents & POLLHUP) != 0;
}

}  // namespace

void SetRefusedCharacterHandler(void (*handler)(char32_t)) { refused_handler = handler; }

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
      char32_t character = ReadUtf8(pending + head, used).character;
      head += used;
      // No key of the original keyboard types it: say so, and wait on.
      if (word == kKeyNotInCodePage) {
        if (refused_handler) {
          refused_handler(character);
        } else {
          const unsigned char bell = 0x07;
          std::uint16_t written = 0;
          ConsoleWrite(&bell, 1, &written);
        }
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
  TerminalCut(HungUp() ? SIGHUP : 0);
}

}  // namespace os
