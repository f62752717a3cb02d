/*
 * Ties a signal number, with 0 for the end of keyboard input, to an exit code and a phrase, and
 * passes all three to one handler kept in an atomic pointer.
 */
#include "os/cut.h"

#include <signal.h>

#include <atomic>

namespace os {

namespace {

std::atomic<void (*)(int, int, const char*)> handler{nullptr};

struct CutWhy {
  int signal;
  const char* why;
};
constexpr CutWhy kWhys[] = {
    {0, "keyboard input ended"},       {SIGINT, "interrupted (SIGINT)"},
    {SIGTERM, "terminated (SIGTERM)"}, {SIGHUP, "the terminal hung up (SIGHUP)"},
    {SIGQUIT, "quit (SIGQUIT)"},
};

const char* WhyOf(int signal) {
  for (const CutWhy& w : kWhys)
    if (w.signal == signal) return w.why;
  return "ended by a signal";
}

constexpr int kSignalCodes = 128;  // above it: a signal's number

}  // namespace

int CutExitCode(int signal) { return signal == 0 ? 2 : kSignalCodes + signal; }

const char* CutReason(int exit_code) {
  if (exit_code == CutExitCode(0)) return WhyOf(0);
  // Both bounds are exclusive: 130 gives 2, SIGINT's words; 137 gives 9, which the table lacks, so
  // the general phrase; 128 and 256 give null.
  if (exit_code > kSignalCodes && exit_code < 2 * kSignalCodes) return WhyOf(exit_code - kSignalCodes);
  return nullptr;
}

void SetCutHandler(void (*h)(int signal, int exit_code, const char* why)) { handler.store(h); }

void CutHandler(int signal, int exit_code) {
  if (auto h = handler.load()) h(signal, exit_code, WhyOf(signal));
}

}  // namespace os
