#include "os/console.h"

#include <iconv.h>
#include <unistd.h>

#include <cerrno>
#include <cstring>
#include <memory>
#include <mutex>

#include "os/errors.h"

namespace os {

namespace {

struct Glyph {
  unsigned char length;
  char bytes[3];
};

Glyph glyphs[256];
std::once_flag built;

void Build() {
  for (int b = 0; b < 0x80; ++b) glyphs[b] = Glyph{1, {static_cast<char>(b), 0, 0}};
  iconv_t cd = ::iconv_open("UTF-8", "CP437");
  for (int b = 0x80; b < 0x100; ++b) {
    Glyph g{1, {'?', 0, 0}};
    if (cd != reinterpret_cast<iconv_t>(-1)) {
      char in[1] = {static_cast<char>(b)};
      char out[8];
      char* ip = in;
      char* op = out;
      std::size_t il = 1, ol = sizeof out;
      if (::iconv(cd, &ip, &il, &op, &ol) != static_cast<std::size_t>(-1) && op - out <= 3) {
        g.length = static_cast<unsigned char>(op - out);
        std::memcpy(g.bytes, out, g.length);
      }
      ::iconv(cd, nullptr, nullptr, nullptr, nullptr);
    }
    glyphs[b] = g;
  }
  if (cd != reinterpret_cast<iconv_t>(-1)) ::iconv_close(cd);
}

}  // namespace

void ConsoleInit() { std::call_once(built, Build); }

std::size_t ConsoleConvert(const unsigned char* in, std::size_t n, char* out) {
  char* o = out;
  for (std::size_t i = 0; i < n; ++i) {
    const Glyph& g = glyphs[in[i]];
    std::memcpy(o, g.bytes, 3);  // copying all three is cheaper than branching on the length
    o += g.length;
  }
  return static_cast<std::size_t>(o - out);
}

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
