#include "console/notice.h"

#include <atomic>
#include <cstdio>
#include <cstring>
#include <mutex>
#include <string>
#include <string_view>
#include <utility>

#include "console/output.h"
#include "os/console.h"
#include "os/cp437.h"
#include "os/terminal_text.h"

namespace console {

namespace {

constexpr int kNotes = 32;
constexpr int kWidth = 1024;  // a reason given whole on standard error

char notes[kNotes][kWidth];
bool passing[kNotes];  // kept until ResolveNotices
int note_count = 0;
bool row_ready = false;
bool message_shown = false;  // row 25 holds a message, not a hint or nothing
char waiting_note[kWidth];
// What row 25 shows now; the row a note about a key stood over, until the
// next key; the hint that takes the row at the next key.
std::string row_shown;
std::string row_before_key_note;
bool key_note = false;
std::string hint_at_next_key;
bool hint_waits = false;
std::mutex notes_lock;
std::atomic<bool> printed{false};
std::string hint_head;
void (*hint_listener)(const char* text) = nullptr;

// Row 25 written between a save and a restore of the cursor and its
// colours, so that whatever the screen was doing goes on unchanged: the
// text in the terminal's colours, cut to fit, the rest of the row erased
// in them too (the last column included, which no text reaches).
void WriteNoticeRow(const char* raw) {
  // Paths and names in it are not the screen's: escaped, then in the
  // screen's code page.
  std::string text = os::Utf8ToCp437(os::TerminalSafe(raw));
  if (text.size() > kLineColumns) text = text.substr(0, kLineColumns - kScreenCut.size()).append(kScreenCut);
  std::string line =
      "\x1b"
      "7\x1b[25;01H\x1b[0m";
  line.append(text).append(
      "\x1b[K\x1b"
      "8");
  std::lock_guard<std::mutex> hold(screen_lock);
  {
    // Kept in the order drawn; nothing takes the two locks the other way.
    std::lock_guard<std::mutex> kept(notes_lock);
    row_shown = raw;
  }
  SENDIT(line.data(), static_cast<std::uint16_t>(line.size()));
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

void PrintLines(std::FILE* out, std::string_view text) {
  if (text.empty()) return;
  for (const std::string& line : os::TerminalWrap(os::TerminalSafe(text), kLineColumns, "  "))
    std::fprintf(out, "%s\n", line.c_str());
}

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

void KeyNote(const char* text) {
  {
    std::lock_guard<std::mutex> hold(notes_lock);
    if (!row_ready) return;
    if (!key_note) row_before_key_note = row_shown;
    key_note = true;
  }
  WriteNoticeRow(text);
}

void HintAtNextKey(const char* text) {
  std::lock_guard<std::mutex> hold(notes_lock);
  hint_at_next_key = text;
  hint_waits = true;
}

void KeyRead() {
  std::string back, hint;
  bool restore = false, show_hint = false;
  {
    std::lock_guard<std::mutex> hold(notes_lock);
    restore = std::exchange(key_note, false);
    back = row_before_key_note;
    show_hint = std::exchange(hint_waits, false);
    hint = hint_at_next_key;
  }
  if (restore) WriteNoticeRow(back.c_str());
  if (show_hint) ShowHint(hint.c_str());
}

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
  for (int i = 0; i < note_count; ++i) PrintLines(stderr, std::string("vorla: ") + notes[i]);
}

void ResetNotices() {
  std::lock_guard<std::mutex> hold(notes_lock);
  note_count = 0;
  row_ready = false;
  message_shown = false;
  waiting_note[0] = '\0';
  row_shown.clear();
  key_note = false;
  hint_waits = false;
  printed.store(false);
}

}  // namespace console
