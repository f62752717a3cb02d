#include "report/history_layout.h"

#include <cstring>

#include "report/texts.h"

namespace report {

namespace {

using console::MakeText;
using console::TEXT;

// What a line is made of, piece by piece.
enum PKIND : unsigned char {
  LIT,   // these bytes
  SPAN,  // MIN to MAX bytes out of a set
  FIX,   // a text field: exactly MIN printable bytes
  CELL,  // six characters of a time: right-justified digits, "failed" or spaces
  REST,  // MIN to MAX printable bytes, up to the end of the line
  NOT,   // the line does not go on with these bytes; takes none
};
struct PIECE {
  PKIND KIND;
  const char* TEXT;    // LIT: the bytes; SPAN: the set
  unsigned short LEN;  // of TEXT
  unsigned short MIN, MAX;
};
constexpr PIECE L(console::TEXT t) { return {LIT, t.bytes, t.count, 0, 0}; }
template <std::size_t N>
constexpr PIECE S(const char (&set)[N], unsigned short min, unsigned short max) {
  return {SPAN, set, static_cast<unsigned short>(N - 1), min, max};
}
constexpr PIECE F(unsigned short width) { return {FIX, nullptr, 0, width, width}; }
constexpr PIECE C() { return {CELL, nullptr, 0, 6, 6}; }
constexpr PIECE R(unsigned short min, unsigned short max) { return {REST, nullptr, 0, min, max}; }
constexpr PIECE N(console::TEXT t) { return {NOT, t.bytes, t.count, 0, 0}; }

// Where a piece was found in the line.
struct HCAP {
  const char* p;
  std::size_t n;
};
constexpr int kMaxPieces = 8;

constexpr char kDigits[] = "0123456789";
constexpr char kDate[] = "0123456789/";
constexpr char kTime[] = "0123456789:";
constexpr char kTests[] = "12345";
constexpr char kWord[] = "abcdefghijklmnopqrstuvwxyz";

// The separator of a failure line's file and step
// ("VORLA003.TMP: write failed: reason").
constexpr TEXT MSGSEP = MakeText(": ");

bool PRINT(char c) {
  auto b = static_cast<unsigned char>(c);
  return b >= 0x20 && b != 0x7F;
}

// Whether k (at most 6) characters can begin a time cell.
bool CELLOK(const char* p, std::size_t k) {
  if (k > 0 && p[0] == MSGFLD.bytes[0]) return std::memcmp(p, MSGFLD.bytes, k) == 0;
  std::size_t i = 0;
  while (i < k && p[i] == ' ') ++i;
  while (i < k && p[i] >= '0' && p[i] <= '9') ++i;
  return i == k;
}

bool INSET(const PIECE& piece, char c) {
  return std::memchr(piece.TEXT, c, piece.LEN) != nullptr;
}

HMATCH MATCH(const PIECE* pieces, int count, const char* line, std::size_t n, HCAP* caps) {
  std::size_t at = 0;
  for (int i = 0; i < count; ++i) {
    const PIECE& piece = pieces[i];
    const char* q = line + at;
    std::size_t left = n - at;
    std::size_t k = 0;
    switch (piece.KIND) {
      case LIT:
        k = left < piece.LEN ? left : piece.LEN;
        if (std::memcmp(q, piece.TEXT, k) != 0) return HNO;
        break;
      case SPAN:
        while (k < left && k < piece.MAX && INSET(piece, q[k])) ++k;
        break;
      case FIX:
        while (k < left && k < piece.MIN && PRINT(q[k])) ++k;
        break;
      case CELL:
        k = left < piece.MIN ? left : piece.MIN;
        if (!CELLOK(q, k)) return HNO;
        break;
      case REST:
        while (k < left && PRINT(q[k])) ++k;
        if (k < left || k > piece.MAX) return HNO;
        break;
      case NOT:
        if (left >= piece.LEN && std::memcmp(q, piece.TEXT, piece.LEN) == 0) return HNO;
        break;
    }
    caps[i] = HCAP{q, k};
    at += k;
    std::size_t want = piece.KIND == LIT ? piece.LEN : piece.KIND == NOT ? 0 : piece.MIN;
    if (k < want) return at == n ? HPART : HNO;
  }
  return at == n ? HFULL : HNO;
}

// Where the values of a line go. Partial lines keep only what is text as
// it stands (date, time, fields); a cut-off figure or time means nothing.
using STORE = void (*)(HROW& row, const HCAP* caps, int count, const char* line, std::size_t n,
                       bool full, int arg);

void NOSTOR(HROW&, const HCAP*, int, const char*, std::size_t, bool, int) {}

// Pieces a partial line did not reach are empty.
void STDATE(HROW& row, const HCAP* caps, int, const char*, std::size_t, bool, int) {
  row.DATE.set(caps[1].p, caps[1].n);
  row.TIME.set(caps[3].p, caps[3].n);
  row.OSYS.set(caps[5].p, caps[5].n);
}

void STSYS(HROW& row, const HCAP* caps, int, const char*, std::size_t, bool, int) {
  row.FIELDS[0].set(caps[1].p, caps[1].n);
  row.DRIVE = caps[3].n ? caps[3].p[0] : 0;
}

void STFLD(HROW& row, const HCAP* caps, int count, const char*, std::size_t, bool, int arg) {
  row.FIELDS[arg].set(caps[count - 1].p, caps[count - 1].n);
}

// A figure: digits, the point, digits.
void FIGURE(HTEXT<16>& figure, const HCAP* caps) {
  figure.set(caps[1].p, static_cast<std::size_t>(caps[3].p + caps[3].n - caps[1].p));
}

void STCPU(HROW& row, const HCAP* caps, int, const char*, std::size_t, bool full, int) {
  if (full) FIGURE(row.CPU, caps);
}

void STDISK(HROW& row, const HCAP* caps, int, const char*, std::size_t, bool full, int) {
  if (!full) return;
  FIGURE(row.DISK, caps);
  row.WHOLE = true;
}

void STNRTD(HROW& row, const HCAP*, int, const char*, std::size_t, bool full, int) {
  if (!full) return;
  row.NOTRTD = true;
  row.WHOLE = true;
}

// arg: the test, plus 5 for the read table.
void STCELL(HROW& row, const HCAP* caps, int, const char*, std::size_t, bool full, int arg) {
  if (!full) return;
  HCELL& cell = arg < HTESTS ? row.WRITE[arg] : row.READ[arg - HTESTS];
  const char* p = caps[1].p;
  std::size_t i = 0;
  while (i < 6 && p[i] == ' ') ++i;
  if (i == 6) {
    cell = HCELL{HBLANK, 0};
  } else if (p[i] == MSGFLD.bytes[0]) {
    cell = HCELL{HFAIL, 0};
  } else {
    ULONG ms = 0;
    for (; i < 6; ++i) ms = ms * 10 + static_cast<ULONG>(p[i] - '0');
    cell = HCELL{HTIME, ms};
  }
}

void STFAIL(HROW& row, const HCAP* caps, int, const char* line, std::size_t n, bool full, int) {
  if (!full) return;
  HFAILS& fail = row.FAILS[caps[1].p[0] - '1'];
  fail.STEP.set(caps[4].p, caps[4].n);
  fail.LINE.set(line, n);
}

void STMODE(HROW& row, const HCAP*, int, const char*, std::size_t, bool full, int) {
  if (full) row.SYNC = true;
}

struct FORM {
  const PIECE* PIECES;
  int COUNT;
  STORE STOR;  // null: no such form
  int ARG;
};
template <std::size_t N>
constexpr FORM FM(const PIECE (&pieces)[N], STORE store, int arg = 0) {
  static_assert(N <= kMaxPieces);
  return FORM{pieces, static_cast<int>(N), store, arg};
}
constexpr FORM EMPTY = {nullptr, 0, NOSTOR, 0};

enum : unsigned char {
  SKIP = 1,    // may be absent
  REPEAT = 2,  // may come any number of times
};
struct LINE {
  FORM FORMS[2];  // the line, and another form it may take
  unsigned char FLAGS = 0;
};

// The banner's own lines may say anything but that the run was cut short.
constexpr PIECE ANY[] = {N(MSGCUT), R(0, 255)};
constexpr PIECE ROW03[] = {L(MSG22A), S(kDate, 1, 10), L(MSG23A), S(kTime, 1, 10), L(MSG24A), R(1, 40)};
// The field widths are those of the description form.
constexpr PIECE ROW04[] = {L(MSG26A), F(38), L(MSG27A), F(1)};
constexpr PIECE ROW05[] = {L(MSG28A), F(39)};
constexpr PIECE ROW06[] = {L(MSG29A), F(34)};
constexpr PIECE ROW07[] = {L(MSG30A), F(37)};
constexpr PIECE ROW08[] = {L(MSG31A), F(42)};
constexpr PIECE ROW09[] = {F(51)};
constexpr PIECE ROW11[] = {L(MSG32A), S(kDigits, 1, 10), L(console::MSG06A), S(kDigits, 2, 2)};
constexpr PIECE WHEAD[] = {L(LINEOF(MSG33A, 1))};
constexpr PIECE WCOLS[] = {L(LINEOF(MSG33A, 2))};
constexpr PIECE RHEAD[] = {L(LINEOF(MSG39A, 1))};
constexpr PIECE RCOLS[] = {L(LINEOF(MSG39A, 2))};
constexpr PIECE TROW1[] = {L(MSG34A), C()};
constexpr PIECE TROW2[] = {L(MSG35A), C()};
constexpr PIECE TROW3[] = {L(MSG36A), C()};
constexpr PIECE TROW4[] = {L(MSG37A), C()};
constexpr PIECE TROW5[] = {L(MSG38A), C()};
constexpr PIECE FAILLN[] = {L(MSGTMP), S(kTests, 1, 1), L(MSGTMS), L(MSGSEP), S(kWord, 1, 15), L(MSGFLX), R(0, 200)};
constexpr PIECE ROW16[] = {L(LINEOF(MSG40A, 1)), S(kDigits, 1, 10), L(console::MSG06A), S(kDigits, 3, 3)};
constexpr PIECE ROW16N[] = {L(LINEOF(MSG40A, 1)), L(MSGNRL)};
constexpr PIECE MODELN[] = {L(LINEOF(MSGMOD, 0))};

static_assert(LINEOF(MSG33A, 0).count == 0 && LINEOF(MSG39A, 0).count == 0 &&
              LINEOF(MSG40A, 0).count == 0, "the tables and the disk line follow an empty line");
static_assert(LINEOF(MSG20A, 3).count == 0, "the banner ends with an empty line");

// Every line after the banner's first, in order.
constexpr LINE LAYOUT[] = {
    {{FM(ANY, NOSTOR)}},  // notice
    {{FM(ANY, NOSTOR)}},  // address
    {{EMPTY}},
    {{FM(ROW03, STDATE)}},
    {{FM(ROW04, STSYS)}},
    {{FM(ROW05, STFLD, 1)}},
    {{FM(ROW06, STFLD, 2)}},
    {{FM(ROW07, STFLD, 3)}},
    {{FM(ROW08, STFLD, 4)}},
    {{FM(ROW09, STFLD, 5)}},
    {{FM(ROW09, STFLD, 6)}},
    {{FM(ROW11, STCPU)}},
    {{EMPTY}},
    {{FM(WHEAD, NOSTOR)}},
    {{FM(WCOLS, NOSTOR)}},
    {{FM(TROW1, STCELL, 0)}},
    {{FM(TROW2, STCELL, 1)}},
    {{FM(TROW3, STCELL, 2)}},
    {{FM(TROW4, STCELL, 3)}},
    {{FM(TROW5, STCELL, 4)}},
    {{EMPTY}},
    {{FM(RHEAD, NOSTOR)}},
    {{FM(RCOLS, NOSTOR)}},
    {{FM(TROW1, STCELL, 5)}},
    {{FM(TROW2, STCELL, 6)}},
    {{FM(TROW3, STCELL, 7)}},
    {{FM(TROW4, STCELL, 8)}},
    {{FM(TROW5, STCELL, 9)}},
    {{FM(FAILLN, STFAIL)}, SKIP | REPEAT},
    {{EMPTY}},
    {{FM(ROW16, STDISK), FM(ROW16N, STNRTD)}},
    {{FM(MODELN, STMODE)}, SKIP},
};
constexpr int kSteps = sizeof LAYOUT / sizeof LAYOUT[0];

}  // namespace

HMATCH HLAYLN(int* step, const char* line, std::size_t n, bool part, HROW& row) {
  const FORM* found = nullptr;
  HCAP caps[kMaxPieces];
  for (int s = *step; s < kSteps; ++s) {
    const LINE& l = LAYOUT[s];
    for (const FORM& form : l.FORMS) {
      if (!form.STOR) continue;
      HCAP at[kMaxPieces];
      for (HCAP& c : at) c = HCAP{line, 0};
      HMATCH m = MATCH(form.PIECES, form.COUNT, line, n, at);
      if (m == HFULL) {
        form.STOR(row, at, form.COUNT, line, n, true, form.ARG);
        *step = l.FLAGS & REPEAT ? s : s + 1;
        return HFULL;
      }
      // An empty line is a line of its own, never the start of another.
      if (m == HPART && n > 0 && !found) {
        found = &form;
        std::memcpy(caps, at, sizeof caps);
      }
    }
    if (!(l.FLAGS & SKIP)) break;
  }
  if (!found) return HNO;
  if (part) found->STOR(row, caps, found->COUNT, line, n, false, found->ARG);
  return HPART;
}

}  // namespace report
