#include "os/console.h"

#include <iconv.h>
#include <poll.h>
#include <unistd.h>

#include <atomic>
#include <cerrno>
#include <chrono>
#include <cstdint>
#include <cstring>
#include <memory>
#include <mutex>
#include <thread>

#include "os/errors.h"
#include "os/no_colour.h"
#include "os/screen_model.h"

namespace os {

namespace {

// Each glyph as up to three UTF-8 bytes packed into one word, stored whole
// and advanced by its length: one store per byte, no branch.
std::uint32_t glyph_bytes[256];
unsigned char glyph_length[256];

std::once_flag built;

void Build() {
  for (int b = 0; b < 0x80; ++b) {
    glyph_bytes[b] = static_cast<std::uint32_t>(b);
    glyph_length[b] = 1;
  }
  iconv_t cd = ::iconv_open("UTF-8", "CP437");
  for (int b = 0x80; b < 0x100; ++b) {
    unsigned char bytes[4] = {'?', 0, 0, 0};
    std::size_t length = 1;
    if (cd != reinterpret_cast<iconv_t>(-1)) {
      char in[1] = {static_cast<char>(b)};
      char out[8];
      char* ip = in;
      char* op = out;
      std::size_t il = 1, ol = sizeof out;
      if (::iconv(cd, &ip, &il, &op, &ol) != static_cast<std::size_t>(-1) && op - out <= 3) {
        length = static_cast<std::size_t>(op - out);
        std::memcpy(bytes, out, length);
      }
      ::iconv(cd, nullptr, nullptr, nullptr, nullptr);
    }
    std::memcpy(&glyph_bytes[b], bytes, 4);
    glyph_length[b] = static_cast<unsigned char>(length);
  }
  if (cd != reinterpret_cast<iconv_t>(-1)) ::iconv_close(cd);
}

}  // namespace

void ConsoleInit() { std::call_once(built, Build); }

std::size_t ConsoleConvert(const unsigned char* in, std::size_t n, char* out) {
  const unsigned char* __restrict src = in;
  char* __restrict o = out;
  std::size_t i = 0;
  // Every byte but the last may store a whole word: the output before it
  // is at most 3 bytes per input byte, so the word stays inside 3 * n. The
  // lengths of four bytes are summed ahead so the stores do not wait on
  // each other.
  for (; i + 4 < n; i += 4) {
    unsigned a = src[i], b = src[i + 1], c = src[i + 2], d = src[i + 3];
    std::size_t la = glyph_length[a], lb = glyph_length[b], lc = glyph_length[c];
    std::memcpy(o, &glyph_bytes[a], 4);
    std::memcpy(o + la, &glyph_bytes[b], 4);
    std::memcpy(o + la + lb, &glyph_bytes[c], 4);
    std::memcpy(o + la + lb + lc, &glyph_bytes[d], 4);
    o += la + lb + lc + glyph_length[d];
  }
  for (; i < n; ++i) {
    std::memcpy(o, &glyph_bytes[src[i]], glyph_length[src[i]]);
    o += glyph_length[src[i]];
  }
  return static_cast<std::size_t>(o - out);
}

namespace {

// The screen as the terminal shows it, the NO_COLOR filter and the note
// mode, all under one lock that is also held around the terminal write:
// what the model holds is what the terminal was sent, in the same order.
std::mutex screen_lock;
ScreenModel model;
// Once sealed (a run cut short), nothing more reaches the terminal; the
// thread that sealed it ends the run.
std::atomic<bool> sealed{false};
std::thread::id sealer;
ColourCut cut;
bool no_colour = false;
bool noted = false;

// Room for the biggest screen template; larger pieces, which the program
// never sends, take the heap. Used only under screen_lock.
constexpr std::size_t kLocal = 4096;
unsigned char filtered[kLocal + ColourCut::kHeld];
char converted[ConsoleMaxOut(kLocal + ColourCut::kHeld)];
char repaint[ScreenModel::kRepaintMax];

// The whole text to standard output: a short or interrupted write goes on
// with the rest, and an output that would block (standard output may have
// been left non-blocking) is waited for, so that no byte of the screen is
// lost.
USHORT WriteAll(const char* text, std::size_t length) {
  std::size_t done = 0;
  while (done < length) {
    ssize_t n = ::write(STDOUT_FILENO, text + done, length - done);
    if (n > 0) {
      done += static_cast<std::size_t>(n);
      continue;
    }
    if (n < 0 && errno == EINTR) continue;
    if (n < 0 && (errno == EAGAIN || errno == EWOULDBLOCK)) {
      // A hang-up or error shows in the next write's own error.
      pollfd ready{STDOUT_FILENO, POLLOUT, 0};
      while (::poll(&ready, 1, -1) < 0 && errno == EINTR) {
      }
      continue;
    }
    return n < 0 ? ErrorFromErrno(errno) : ERROR_WRITE_FAULT;
  }
  return NO_ERROR;
}

}  // namespace

USHORT ConsoleWrite(const unsigned char* bytes, USHORT count, USHORT* actual) {
  ConsoleInit();
  std::lock_guard<std::mutex> hold(screen_lock);
  if (sealed.load()) {
    *actual = 0;
    return ERROR_WRITE_FAULT;
  }
  std::size_t room = std::size_t{count} + ColourCut::kHeld;
  std::unique_ptr<unsigned char[]> big_filtered;
  std::unique_ptr<char[]> big_converted;
  unsigned char* plain = filtered;
  char* out = converted;
  if (room > sizeof filtered) {
    plain = (big_filtered = std::make_unique<unsigned char[]>(room)).get();
    out = (big_converted = std::make_unique<char[]>(ConsoleMaxOut(room))).get();
  }
  const unsigned char* in = bytes;
  std::size_t length = count;
  if (no_colour) {
    length = DropColours(cut, bytes, count, plain);
    in = plain;
  }
  model.Feed(in, length);
  *actual = count;
  // A terminal too small for the screen shows the note; the screen is kept
  // for the repaint that follows when it is large enough again.
  if (noted) return NO_ERROR;
  USHORT rc = WriteAll(out, ConsoleConvert(in, length, out));
  if (rc != NO_ERROR) *actual = 0;
  return rc;
}

void ConsoleRepaint() {
  ConsoleInit();
  std::lock_guard<std::mutex> hold(screen_lock);
  if (sealed.load()) return;
  noted = false;
  WriteAll(repaint, model.Repaint(repaint));
}

void ConsoleNote(const char* utf8) {
  std::lock_guard<std::mutex> hold(screen_lock);
  if (sealed.load()) return;
  noted = true;
  char text[512] = "\x1b[0m\x1b[2J\x1b[1;1H";
  std::size_t n = std::strlen(text);
  for (const char* p = utf8; *p && n < sizeof text; ++p) text[n++] = *p;
  WriteAll(text, n);
}

void ConsoleSeal() {
  // A write stuck on a terminal nobody reads must not stop the end: a
  // second at most is waited for it.
  bool held = screen_lock.try_lock();
  for (int waited = 0; !held && waited < 1000; ++waited) {
    std::this_thread::sleep_for(std::chrono::milliseconds(1));
    held = screen_lock.try_lock();
  }
  sealer = std::this_thread::get_id();
  sealed.store(true);
  if (held) screen_lock.unlock();
}

bool ConsoleSealedForOthers() {
  return sealed.load() && sealer != std::this_thread::get_id();
}

void ConsoleNoColour(bool on) {
  std::lock_guard<std::mutex> hold(screen_lock);
  no_colour = on;
  cut.count = 0;
}

}  // namespace os
