// Prints the time per repetition of the processor loop body, and the cost
// of one 1,000-byte SENDIT (code page conversion and write) against one
// plain write of the same bytes. A figure-printing program, not a test.
#include <fcntl.h>
#include <termios.h>
#include <unistd.h>

#include <atomic>
#include <thread>

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <vector>

#include "console/output.h"
#include "control/cpu.h"
#include "control/data.h"
#include "os/console.h"
#include "os/posix_backend.h"

namespace {

using Clock = std::chrono::steady_clock;

double Nanos(Clock::duration d) { return std::chrono::duration<double, std::nano>(d).count(); }

// Best of several batches: the least disturbed by other load.
template <typename F>
double BestPerCall(int batches, int calls, F f) {
  double best = 1e300;
  for (int b = 0; b < batches; ++b) {
    auto t0 = Clock::now();
    for (int i = 0; i < calls; ++i) f();
    best = std::min(best, Nanos(Clock::now() - t0) / calls);
  }
  return best;
}

}  // namespace

int main() {
  os::PosixBackend posix;
  os::InstallBackend(&posix);
  os::DosGetInfoSeg(&control::GDTSEG, &control::LDTSEG);
  control::info_segment = os::InfoSegmentOf(control::GDTSEG);

  double loop = BestPerCall(10, 1, control::CpuLoop);
  std::printf("cpu loop: %.2f ms for 500,000 repetitions, %.2f ns per repetition\n", loop / 1e6,
              loop / 500000.0);

  // A screen-like mix: glyph runs, escape sequences and text.
  std::vector<unsigned char> piece;
  const char* text = "\x1b[0;36;44m";
  while (piece.size() < 1000) {
    for (const char* p = text; *p && piece.size() < 1000; ++p)
      piece.push_back(static_cast<unsigned char>(*p));
    for (int i = 0; i < 40 && piece.size() < 1000; ++i) piece.push_back(i % 3 ? 0xCE : 0xCD);
  }
  std::vector<char> converted(os::ConsoleMaxOut(piece.size()));
  std::size_t out_len = os::ConsoleConvert(piece.data(), piece.size(), converted.data());

  std::fflush(stdout);
  int saved = ::dup(STDOUT_FILENO);
  int null = ::open("/dev/null", O_WRONLY);
  ::dup2(null, STDOUT_FILENO);
  const int calls = 20000;
  double convert = BestPerCall(10, calls, [&] {
    os::ConsoleConvert(piece.data(), piece.size(), converted.data());
    asm volatile("" ::"r"(converted.data()) : "memory");
  });
  double sendit = BestPerCall(
      10, calls, [&] { console::SENDIT(piece.data(), static_cast<std::uint16_t>(piece.size())); });
  double plain = BestPerCall(10, calls, [&] {
    if (::write(STDOUT_FILENO, piece.data(), piece.size()) < 0) std::abort();
  });
  double plain_out = BestPerCall(10, calls, [&] {
    if (::write(STDOUT_FILENO, converted.data(), out_len) < 0) std::abort();
  });

  // The same into a pseudo-terminal, whose far side a thread drains: the
  // call the console conversion feeds in real use.
  int master = ::posix_openpt(O_RDWR | O_NOCTTY);
  double pty_sendit = 0, pty_plain = 0;
  if (master >= 0 && ::grantpt(master) == 0 && ::unlockpt(master) == 0) {
    int slave = ::open(::ptsname(master), O_WRONLY | O_NOCTTY);
    termios raw{};
    ::tcgetattr(slave, &raw);
    ::cfmakeraw(&raw);
    ::tcsetattr(slave, TCSANOW, &raw);
    std::atomic<bool> done{false};
    std::thread drain([&] {
      char sink[65536];
      while (!done.load() && ::read(master, sink, sizeof sink) > 0) {
      }
    });
    ::dup2(slave, STDOUT_FILENO);
    pty_sendit = BestPerCall(
        10, 2000, [&] { console::SENDIT(piece.data(), static_cast<std::uint16_t>(piece.size())); });
    pty_plain = BestPerCall(10, 2000, [&] {
      if (::write(STDOUT_FILENO, piece.data(), piece.size()) < 0) std::abort();
    });
    done = true;
    ::dup2(null, STDOUT_FILENO);
    ::close(slave);
    ::close(master);  // ends the drain thread's read
    drain.join();
  }
  ::dup2(saved, STDOUT_FILENO);

  std::printf("1,000 bytes (%zu after conversion), writing to /dev/null:\n", out_len);
  std::printf("  conversion alone      %8.0f ns\n", convert);
  std::printf("  SENDIT                %8.0f ns\n", sendit);
  std::printf("  plain write, 1,000 B  %8.0f ns\n", plain);
  std::printf("  plain write, %zu B  %8.0f ns\n", out_len, plain_out);
  std::printf("  conversion / write    %8.2f\n", convert / plain);
  std::printf("the same into a pseudo-terminal:\n");
  std::printf("  SENDIT                %8.0f ns\n", pty_sendit);
  std::printf("  plain write, 1,000 B  %8.0f ns\n", pty_plain);
  std::printf("  conversion / write    %8.2f\n", convert / pty_plain);
  return 0;
}
