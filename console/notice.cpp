#include "console/notice.h"

#include <atomic>
#include <cstdio>
#include <cstring>
#include <mutex>

#include "console/output.h"
#include "os/console.h"

namespace console {

namespace {

constexpr int kNotes = 32;
constexpr int kWidth = 200;
constexpr USHORT kColumns = 79;  // the last column of the last row would scroll

char NOTES[kNotes][kWidth];
int NOTCNT = 0;
bool READY = false;
char WAITNG[kWidth];
std::mutex NOTLCK;
std::atomic<bool> PRINTED{false};

// Row 25 written between a save and a restore of the cursor and its
// colours, so that whatever the screen was doing goes on unchanged.
void ROWOUT(const char* text) {
  char line[16 + kColumns + 8];
  std::size_t n = 0;
  for (char c : {'\x1b', '7', '\x1b', '[', '2', '5', ';', '0', '1', 'H', '\x1b', '[', '0', 'm'}) line[n++] = c;
  std::size_t length = std::strlen(text);
  for (USHORT i = 0; i < kColumns; ++i) line[n++] = i < length ? text[i] : ' ';
  line[n++] = '\x1b';
  line[n++] = '8';
  std::lock_guard<std::mutex> hold(SCRLCK);
  SENDIT(line, static_cast<USHORT>(n));
}

}  // namespace

// A message said twice in a row (a drive refused again) is kept once.
// Once a run is being cut short, what the other threads still meet (a test
// file removed under a worker) follows from the cut and is not said.
void NOTKEP(const char* text) {
  if (os::ConsoleSealedForOthers()) return;
  std::lock_guard<std::mutex> hold(NOTLCK);
  bool again = NOTCNT > 0 && std::strncmp(NOTES[NOTCNT - 1], text, kWidth - 1) == 0;
  if (!again && NOTCNT < kNotes) std::snprintf(NOTES[NOTCNT++], kWidth, "%s", text);
}

void NOTICE(const char* text) {
  NOTKEP(text);
  bool show;
  {
    std::lock_guard<std::mutex> hold(NOTLCK);
    show = READY;
    if (!show) std::snprintf(WAITNG, kWidth, "%s", text);
  }
  if (show) ROWOUT(text);
}

void NOTROW(const char* text) {
  {
    std::lock_guard<std::mutex> hold(NOTLCK);
    if (!READY) return;
  }
  ROWOUT(text);
}

void NOTCLR() { NOTROW(""); }

void NOTRDY() {
  char text[kWidth];
  {
    std::lock_guard<std::mutex> hold(NOTLCK);
    READY = true;
    std::snprintf(text, sizeof text, "%s", WAITNG);
  }
  if (text[0]) ROWOUT(text);
}

void NOTOUT() {
  if (PRINTED.exchange(true)) return;
  std::lock_guard<std::mutex> hold(NOTLCK);
  for (int i = 0; i < NOTCNT; ++i) std::fprintf(stderr, "vorla: %s\n", NOTES[i]);
}

void NOTINI() {
  std::lock_guard<std::mutex> hold(NOTLCK);
  NOTCNT = 0;
  READY = false;
  WAITNG[0] = '\0';
  PRINTED.store(false);
}

}  // namespace console
