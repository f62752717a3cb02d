// Reading a report file back: the reports in it, line by line as the
// report's layout has them, and the parts of the file that are not
// reports. Bytes are fed in pieces of any size; each row is handed on as
// soon as it ends, so memory stays one report whatever the file's size.
#pragma once

#include <cstddef>
#include <cstring>

#include "os/os.h"

namespace report {

using os::ULONG;

// Text kept from a line (code page 437 bytes), cut to the size.
template <unsigned N>
struct HTEXT {
  unsigned short n = 0;
  char b[N];
  void set(const char* p, std::size_t len) {
    n = static_cast<unsigned short>(len < N ? len : N);
    std::memcpy(b, p, n);
  }
};

// One of the ten times as its six characters had it.
enum HCELLK : unsigned char {
  HNONE,   // not in the report
  HBLANK,  // six spaces: the phase never ran
  HFAIL,   // "failed"
  HTIME,   // a number of milliseconds
};
struct HCELL {
  HCELLK KIND = HNONE;
  ULONG MS = 0;
};

// A failure line of one test.
struct HFAILS {
  HTEXT<16> STEP;   // "write", "delete", ...; empty: no line for the test
  HTEXT<200> LINE;  // the whole line
};

inline constexpr int HTESTS = 5;
inline constexpr int HFIELDS = 7;  // the description rows: system ... remarks 3

// One row: a report as far as it could be read, or a part of the file
// that is not one.
struct HROW {
  bool UNREAD = false;    // not a report: only the lines below say anything
  ULONG NUMBER = 0;       // reports counted from 1 in file order
  ULONG FIRST = 0;        // its lines in the file, counted from 1
  ULONG LAST = 0;
  HTEXT<16> DATE, TIME;
  HTEXT<40> OSYS;
  char DRIVE = 0;         // 0: not in the report
  HTEXT<51> FIELDS[HFIELDS];
  HTEXT<16> CPU, DISK;    // the figures as written
  bool NOTRTD = false;    // the disk figure says a test failed
  bool WHOLE = false;     // the disk line, the report's last row, is there
  bool SYNC = false;      // the mode line: device rather than cache
  bool CUT = false;       // the report says it was cut short
  HTEXT<160> WHY;         // and why
  HCELL WRITE[HTESTS], READ[HTESTS];
  HFAILS FAILS[HTESTS];
};

enum HSTATE : unsigned char { HCOMPLETE, HFAILED, HCUTSHORT, HUNREAD };

// What the row amounts to: unreadable; cut short (it says so, or it ends
// before its last row); failed (a failure line, a time not measured, or a
// disk figure not rated); else complete.
HSTATE HSTAT(const HROW& row);

// The sum of five times into ms; false unless all five are numbers.
bool HSUM(const HCELL (&cells)[HTESTS], ULONG* ms);

// Receives each row as it ends.
using HSINK = void (*)(const HROW& row, void* context);

// Longest line looked at; a longer one is never part of a report.
inline constexpr std::size_t HLINCAP = 512;

struct HPARSE {
  HSINK SINK;
  void* CTX;
  ULONG LINENO;     // lines seen
  ULONG REPORTS;    // reports begun
  bool IN;          // a report is open
  bool ENDED;       // its last line came cut off: only the cut line may follow
  int STEP;         // the next line of the layout
  bool JUNK;        // a part that is not a report is open
  ULONG JFIRST, JLAST;
  std::size_t LLEN;  // the line so far, when it spans pieces
  std::size_t BLEN;  // of which kept in BUF
  char BUF[HLINCAP];
  HROW ROW;
};

void HSTINI(HPARSE& parse, HSINK sink, void* context);
void HSTFED(HPARSE& parse, const char* bytes, std::size_t count);
// End of the file: the last line, even without its CR LF, then the last row.
void HSTEND(HPARSE& parse);

}  // namespace report
