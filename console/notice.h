// The run's messages: each one shown on screen row 25, which the screens
// leave blank, and kept to be written to standard error once the screen
// has been given back.
#pragma once

namespace console {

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
