// The run's messages: each one shown on screen row 25, which the screens
// leave blank, and kept to be written to standard error once the screen
// has been given back.
#pragma once

#include <cstddef>
#include <cstdio>
#include <string_view>

namespace console {

// The widest line the program writes, on row 25, under the picture or to
// standard error: one column short of the screen's 80, which no terminal
// wraps, whatever it does with a line that fills its last column.
inline constexpr std::size_t kLineColumns = 79;
// What ends a text cut to fit row 25: the screen's code page has no
// ellipsis.
inline constexpr std::string_view kScreenCut = "...";

// Writes a line of text (UTF-8, escaped here) to out, wrapped at words to
// kLineColumns, the lines after the first indented; nothing for "".
void PrintLines(std::FILE* out, std::string_view text);

// Keeps the message and shows it on row 25. Before the screen is drawn
// the last one waits for NoticeRowReady. Any thread; the cursor and colours of the
// screen are left as they were.
void Notice(const char* text);
// Keeps the message without showing it.
void KeepNotice(const char* text);
// As Notice, for a message that a later step of the run can make untrue
// (a drive refused, until one is accepted): kept only until ResolveNotices.
void PassingNotice(const char* text);
// Forgets the passing messages kept so far: standard error is not told
// of what no longer holds.
void ResolveNotices();
// Shows a text on row 25 without keeping it (a message said in full
// elsewhere, such as the summary of the failures kept one by one). The
// caller must not hold screen_lock.
void ShowNotice(const char* text);
// Shows a line that only informs, unless a message stands on row 25: a
// failure said there is not wiped by it.
void ShowHint(const char* text);
// Blanks row 25.
void ClearNotice();
// Shows a note about a key just typed (a character refused) without
// keeping it: it stands until the next key is read, and then what row 25
// showed before comes back.
void KeyNote(const char* text);
// Row 25 keeps what it shows until the next key is read; then the text
// takes it as a hint (ShowHint).
void HintAtNextKey(const char* text);
// A key was read: the notes and hints that wait for one take row 25.
void KeyRead();
// A text that heads every hint from now on ("round 3 of 10"), and stands
// alone as the hint where there is none; "" for none. Kept across runs.
void SetHintHead(const char* text);
// Told every hint as row 25 shows it, head included (main thread): for a
// run whose screen nobody sees. Null for none.
void SetHintListener(void (*listener)(const char* text));
// The screen is drawn: shows the message that waited for it.
void NoticeRowReady();
// Writes every message kept, one line each, "vorla: " first, to standard
// error; once, whoever calls it first.
void PrintNotices();
// Forgets the messages, for a new run in the same process.
void ResetNotices();

}  // namespace console
