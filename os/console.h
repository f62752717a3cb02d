// The console: standard output shows code page 437. Bytes from 0x80 up are
// sent as their UTF-8 glyphs (os/cp437.h), bytes below pass unchanged.
#pragma once

#include <cstddef>
#include <string>

#include "os/cp437.h"
#include "os/os.h"

namespace os {

// The longest text that n code page 437 bytes become.
constexpr std::size_t ConsoleMaxOut(std::size_t n) { return Cp437Utf8Max(n); }

// Converts n bytes into out (at least ConsoleMaxOut(n) bytes); returns the
// length written.
inline std::size_t ConsoleConvert(const unsigned char* in, std::size_t n, char* out) {
  return Cp437ToUtf8(in, n, out);
}

// Converts and writes the whole piece to standard output with one write
// (more only when the terminal takes it in parts, or must be waited for),
// and keeps it in the screen that ConsoleRepaint draws again. Safe from
// several threads; each piece reaches the terminal whole.
std::uint16_t ConsoleWrite(const unsigned char* bytes, std::uint16_t count, std::uint16_t* actual);

// Draws the whole 80 x 25 screen again as the program last left it, in one
// write, with the cursor and the colours where the program had them: for a
// terminal that lost the screen (continued after a stop, resized). Ends
// the note mode of ConsoleNote.
void ConsoleRepaint();

// For a terminal too small for the screen: clears it and shows the one-line
// note (UTF-8). Until ConsoleRepaint, writes only update the kept screen
// and nothing reaches the terminal.
void ConsoleNote(const char* utf8);

// For a terminal one row shorter than the screen: its last row shows the
// screen's last row while that holds any text (a message), else the row
// above, which comes back when the message is cleared; repaints follow it.
// Turning it off or on draws that row again as it now shows.
void ConsoleFold(bool on);

// Holds every other screen write, repaint and note back (one in progress
// ends first, waited for a second at most) until ConsoleRelease, which the
// same thread calls: nothing is drawn over the shell while the process is
// stopped.
void ConsoleHold();
void ConsoleRelease();

// The end of a run while the note stands: ends the note's line, so that
// what follows starts a line of its own, and stops every later screen write
// and repaint, as ConsoleSeal does. False (and nothing done) when no note
// stands.
bool ConsoleNoteEnd();

// count cells of a row of the kept screen from column (both from 1), as
// UTF-8.
std::string ConsoleText(int row, int column, int count);

// No screen at all (a run without a terminal's screen): from now on
// writes only update the kept screen (ConsoleText reads it), and nothing
// is drawn, repainted or noted on the terminal. Set before the first write.
void ConsoleHide();

// Leaves the colours out of everything drawn from now on (NO_COLOR); reset
// and bold stay. Set before the first write.
void ConsoleNoColour(bool on);

// The screen is the shell's again (the run's own end, the lines under the
// picture to follow): repaints, notes and a stop's screen end are dropped
// until the program draws again (the next round of a run).
void ConsoleGiveBack();
bool ConsoleGivenBack();

// Stops every later screen write, repaint and note for good (the end of a
// run cut short); a write in progress ends first.
void ConsoleSeal();
// Whether the console was sealed by another thread than the caller: what
// the caller meets then is the run's end, not a fault of its own.
bool ConsoleSealedForOthers();

}  // namespace os
