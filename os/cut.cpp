/*
 * Maps a signal to an exit code, and hands signal, code and a phrase to one callback kept in an
 * atomic pointer.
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

}  // namespace

// SIGINT, number 2, gives 130.
int CutExitCode(int signal) { return signal == 0 ? 2 : 128 + signal; }

void SetCutHandler(void (*h)(int signal, int exit_code, const char* why)) { handler.store(h); }

void CutHandler(int signal, int exit_code) {
  const char* why = "ended by a signal";
  for (const CutWhy& w : kWhys)
    if (w.signal == signal) why = w.why;
  // Loaded once, so the pointer tested is the one called even when SetCutHandler replaces it
  // meanwhile.
  if (auto h = handler.load()) h(signal, exit_code, why);
}

}  // namespace os
