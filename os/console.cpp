#include "os/console.h"

#include <iconv.h>
#include <unistd.h>

#include <atomic>
#include <cerrno>
#include <chrono>
#include <cstdint>
#include <cstring>
#include <memory>
#include <mutex>

#include "os/errors.h"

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
// Held around each write to the terminal. Once sealed, no write goes out:
// a write in progress ends first, later ones are dropped.
std::timed_mutex writing;
std::atomic<bool> sealed{false};
}  // namespace

void ConsoleSeal() {
  // A write stuck on a terminal nobody reads must not stop the end.
  bool held = writing.try_lock_for(std::chrono::seconds(1));
  sealed.store(true);
  if (held) writing.unlock();
}

void ConsoleRepaint() {}
void ConsoleNote(const char*) {}

USHORT ConsoleWrite(const unsigned char* bytes, USHORT count, USHORT* actual) {
  ConsoleInit();
  // Room for the biggest screen template on the stack; larger pieces, which
  // the program never sends, take the heap.
  constexpr std::size_t kLocal = 4096;
  char local[ConsoleMaxOut(kLocal)];
  std::unique_ptr<char[]> heap;
  char* buffer = local;
  if (count > kLocal) buffer = (heap = std::make_unique<char[]>(ConsoleMaxOut(count))).get();
  std::size_t length = ConsoleConvert(bytes, count, buffer);
  std::lock_guard<std::timed_mutex> hold(writing);
  if (sealed.load()) {
    *actual = 0;
    return ERROR_WRITE_FAULT;
  }
  std::size_t done = 0;
  while (done < length) {
    ssize_t n = ::write(STDOUT_FILENO, buffer + done, length - done);
    if (n < 0 && errno == EINTR) continue;
    if (n <= 0) {
      *actual = 0;
      return n < 0 ? ErrorFromErrno(errno) : ERROR_WRITE_FAULT;
    }
    done += static_cast<std::size_t>(n);
  }
  *actual = count;
  return NO_ERROR;
}

}  // namespace os
