#include "console/notice.h"

#include <atomic>
#include <cstdio>
#include <cstring>
#include <mutex>
#include <string>

#include "console/output.h"
#include "os/console.h"
#include "os/terminal_text.h"

namespace console {

namespace {

constexpr int kNotes = 32;
constexpr int kWidth = 200;
constexpr std::uint16_t kColumns = 79;  // the last column of the last row would scroll

char notes[kNotes][kWidth];
bool passing[kNotes];  // kept until ResolveNotices
int note_count = 0;
bool row_ready = false;
bool message_shown = false;  // row 25 holds a message, not a hint or nothing
char waiting_note[kWidth];
std::mutex notes_lock;
std::atomic<bool> printed{false};
std::string hint_head;
void (*hint_listener)(const char* text) = nullptr;

// Row 25 written between a save and a restore of the cursor and its
// colours, so that whatever the screen was doing goes on unchanged.
void WriteNoticeRow(const char* raw) {
  std::string safe = os::TerminalSafe(raw);  // paths and names in it are not the screen's
  const char* text = safe.c_str();
  char line[16 + kColumns + 8];
  std::size_t n = 0;
  for (char c : {'\x1b', '7', '\x1b', '[', '2', '5', ';', '0', '1', 'H', '\x1b', '[', '0', 'm'})
    line[n++] = c;
  std::size_t length = std::strlen(text);
  for (std::uint16_t i = 0; i < kColumns; ++i) line[n++] = i < length ? text[i] : ' ';
  line[n++] = '\x1b';
  line[n++] = '8';
  std::lock_guard<std::mutex> hold(screen_lock);
  SENDIT(line, static_cast<std::uint16_t>(n));
}

// A message said twice in a row (a drive refused again) is kept once.
// Once a run is being cut short, what the other threads still meet (a test
// file removed under a worker) follows from the cut and is not said.
void Keep(const char* text, bool until_resolved) {
  if (os::ConsoleSealedForOthers()) return;
  std::lock_guard<std::mutex> hold(notes_lock);
  bool again = note_count > 0 && std::strncmp(notes[note_count - 1], text, kWidth - 1) == 0;
  if (again || note_count == kNotes) return;
  passing[note_count] = until_resolved;
  std::snprintf(notes[note_count++], kWidth, "%s", text);
}

void Say(const char* text, bool until_resolved) {
  Keep(text, until_resolved);
  bool show;
  {
    std::lock_guard<std::mutex> hold(notes_lock);
    show = row_ready;
    if (!show) std::snprintf(waiting_note, kWidth, "%s", text);
    else message_shown = true;
  }
  if (show) WriteNoticeRow(text);
}

}  // namespace

void KeepNotice(const char* text) { Keep(text, false); }

void ResolveNotices() {
  std::lock_guard<std::mutex> hold(notes_lock);
  int kept = 0;
  for (int i = 0; i < note_count; ++i) {
    if (passing[i]) continue;
    if (kept != i) std::memcpy(notes[kept], notes[i], kWidth);
    passing[kept++] = false;
  }
  note_count = kept;
}

void Notice(const char* text) { Say(text, false); }

void PassingNotice(const char* text) { Say(text, true); }

void ShowNotice(const char* text) {
  {
    std::lock_guard<std::mutex> hold(notes_lock);
    if (!row_ready) return;
    message_shown = text[0] != '\0';
  }
  WriteNoticeRow(text);
}

void ShowHint(const char* text) {
  std::string row;
  {
    std::lock_guard<std::mutex> hold(notes_lock);
    if (!row_ready || message_shown) return;
    row = hint_head.empty() ? text : *text ? hint_head + ": " + text : hint_head;
  }
  WriteNoticeRow(row.c_str());
  if (hint_listener) hint_listener(row.c_str());
}

void SetHintHead(const char* text) {
  std::lock_guard<std::mutex> hold(notes_lock);
  hint_head = text;
}

void SetHintListener(void (*listener)(const char* text)) { hint_listener = listener; }

void ClearNotice() { ShowNotice(""); }

void NoticeRowReady() {
  char text[kWidth];
  {
    std::lock_guard<std::mutex> hold(notes_lock);
    row_ready = true;
    std::snprintf(text, sizeof text, "%s", waiting_note);
    message_shown = text[0] != '\0';
  }
  if (text[0]) WriteNoticeRow(text);
}

void PrintNotices() {
  if (printed.exchange(true)) return;
  std::lock_guard<std::mutex> hold(notes_lock);
  for (int i = 0; i < note_count; ++i)
    std::fprintf(stderr, "vorla: %s\n", os::TerminalSafe(notes[i]).c_str());
}

void ResetNotices() {
  std::lock_guard<std::mutex> hold(notes_lock);
  note_count = 0;
  row_ready = false;
  message_shown = false;
  waiting_note[0] = '\0';
  printed.store(false);
}

}  // namespace console
