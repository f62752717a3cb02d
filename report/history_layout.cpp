#include "report/history_layout.h"

#include <cstring>

#include "report/texts.h"

namespace report {

namespace {

using console::MakeText;
using console::Text;

// What a line is made of, piece by piece.
enum class PieceKind : unsigned char {
  kLiteral,  // these bytes
  kSpan,     // min to max bytes out of a set
  kFixed,    // a text field: exactly min printable bytes
  kCell,     // six characters of a time: right-justified digits, "failed" or spaces
  kRest,     // min to max printable bytes, up to the end of the line
  kNot,      // the line does not go on with these bytes; takes none
};
struct Piece {
  PieceKind kind;
  const char* text;       // PieceKind::kLiteral: the bytes; PieceKind::kSpan: the set
  unsigned short length;  // of text
  unsigned short min, max;
};
constexpr Piece Literal(console::Text t) { return {PieceKind::kLiteral, t.bytes, t.count, 0, 0}; }
template <std::size_t N>
constexpr Piece Span(const char (&set)[N], unsigned short min, unsigned short max) {
  return {PieceKind::kSpan, set, static_cast<unsigned short>(N - 1), min, max};
}
constexpr Piece Fixed(unsigned short width) { return {PieceKind::kFixed, nullptr, 0, width, width}; }
constexpr Piece Cell() { return {PieceKind::kCell, nullptr, 0, 6, 6}; }
constexpr Piece Rest(unsigned short min, unsigned short max) {
  return {PieceKind::kRest, nullptr, 0, min, max};
}
constexpr Piece Not(console::Text t) { return {PieceKind::kNot, t.bytes, t.count, 0, 0}; }

// Where a piece was found in the line.
struct Capture {
  const char* p;
  std::size_t n;
};
constexpr int kMaxPieces = 16;

constexpr char kDigits[] = "0123456789";
constexpr char kWord[] = "abcdefghijklmnopqrstuvwxyz";

// The digits of the tests, a set for Span.
struct TestDigits {
  char set[kTestCount + 1];
};
constexpr TestDigits MakeTestDigits() {
  TestDigits d{};
  for (int n = 0; n < kTestCount; ++n) d.set[n] = TestDigit(n);
  return d;
}
constexpr TestDigits kTestDigits = MakeTestDigits();

// The separator of a failure line's file and step
// ("VORLA003.TMP: write failed: reason").
constexpr Text kFileSeparatorText = MakeText(": ");

bool IsPrintable(char c) {
  auto b = static_cast<unsigned char>(c);
  return b >= 0x20 && b != 0x7F;
}

// Whether k (at most 6) characters can begin a time cell.
bool CanBeginCell(const char* p, std::size_t k) {
  if (k > 0 && p[0] == kFailedText.bytes[0]) return std::memcmp(p, kFailedText.bytes, k) == 0;
  std::size_t i = 0;
  while (i < k && p[i] == ' ') ++i;
  while (i < k && p[i] >= '0' && p[i] <= '9') ++i;
  return i == k;
}

bool InSet(const Piece& piece, char c) { return std::memchr(piece.text, c, piece.length) != nullptr; }

LineMatch MatchPieces(const Piece* pieces, int count, const char* line, std::size_t n, Capture* caps) {
  std::size_t at = 0;
  for (int i = 0; i < count; ++i) {
    const Piece& piece = pieces[i];
    const char* q = line + at;
    std::size_t left = n - at;
    std::size_t k = 0;
    switch (piece.kind) {
      case PieceKind::kLiteral:
        k = left < piece.length ? left : piece.length;
        if (std::memcmp(q, piece.text, k) != 0) return LineMatch::kNo;
        break;
      case PieceKind::kSpan:
        while (k < left && k < piece.max && InSet(piece, q[k])) ++k;
        break;
      case PieceKind::kFixed:
        while (k < left && k < piece.min && IsPrintable(q[k])) ++k;
        break;
      case PieceKind::kCell:
        k = left < piece.min ? left : piece.min;
        if (!CanBeginCell(q, k)) return LineMatch::kNo;
        break;
      case PieceKind::kRest:
        while (k < left && IsPrintable(q[k])) ++k;
        if (k < left || k > piece.max) return LineMatch::kNo;
        break;
      case PieceKind::kNot:
        if (left >= piece.length && std::memcmp(q, piece.text, piece.length) == 0) return LineMatch::kNo;
        break;
    }
    caps[i] = Capture{q, k};
    at += k;
    std::size_t want = piece.kind == PieceKind::kLiteral ? piece.length
                       : piece.kind == PieceKind::kNot   ? 0
                                                         : piece.min;
    if (k < want) return at == n ? LineMatch::kPart : LineMatch::kNo;
  }
  return at == n ? LineMatch::kFull : LineMatch::kNo;
}

// Where the values of a line go. Partial lines keep only what is text as
// it stands (date, time, fields); a cut-off figure or time means nothing.
using Store = void (*)(HistoryRow& row, const Capture* caps, int count, const char* line, std::size_t n,
                       bool full, int arg);

void StoreNothing(HistoryRow&, const Capture*, int, const char*, std::size_t, bool, int) {}

// The text from capture `from` to the end of the last capture up to `to`
// that the line reached (a partial line did not reach them all).
void KeepSpan(KeptText<16>& into, const Capture* caps, int from, int to) {
  const char* start = caps[from].p;
  const char* end = start;
  for (int i = from; i <= to; ++i)
    if (caps[i].p >= start && caps[i].p + caps[i].n > end) end = caps[i].p + caps[i].n;
  into.set(start, static_cast<std::size_t>(end - start));
}

// Pieces a partial line did not reach are empty.
void StoreDate(HistoryRow& row, const Capture* caps, int, const char*, std::size_t, bool, int) {
  KeepSpan(row.date, caps, 1, 5);
  KeepSpan(row.time, caps, 7, 11);
  row.operating_system.set(caps[13].p, caps[13].n);
}

void StoreSystem(HistoryRow& row, const Capture* caps, int, const char*, std::size_t, bool, int) {
  row.fields[0].set(caps[1].p, caps[1].n);
  row.drive = caps[3].n ? caps[3].p[0] : 0;
}

void StoreField(HistoryRow& row, const Capture* caps, int count, const char*, std::size_t, bool, int arg) {
  row.fields[arg].set(caps[count - 1].p, caps[count - 1].n);
}

// A figure: digits, the point, digits.
void KeepFigure(KeptText<16>& figure, const Capture* caps) {
  figure.set(caps[1].p, static_cast<std::size_t>(caps[3].p + caps[3].n - caps[1].p));
}

void StoreCpu(HistoryRow& row, const Capture* caps, int, const char*, std::size_t, bool full, int) {
  if (full) KeepFigure(row.cpu, caps);
}

void StoreDisk(HistoryRow& row, const Capture* caps, int, const char*, std::size_t, bool full, int) {
  if (!full) return;
  KeepFigure(row.disk, caps);
  row.whole = true;
}

void StoreNotRated(HistoryRow& row, const Capture*, int, const char*, std::size_t, bool full, int) {
  if (!full) return;
  row.not_rated = true;
  row.whole = true;
}

// arg: the test, plus kReadTable for the read table.
constexpr int kReadTable = kTestCount;
void StoreCell(HistoryRow& row, const Capture* caps, int, const char*, std::size_t, bool full, int arg) {
  if (!full) return;
  TimeCell& cell = arg < kReadTable ? row.write[arg] : row.read[arg - kReadTable];
  const char* p = caps[1].p;
  std::size_t i = 0;
  while (i < 6 && p[i] == ' ') ++i;
  if (i == 6) {
    cell = TimeCell{CellKind::kBlank, 0};
  } else if (p[i] == kFailedText.bytes[0]) {
    cell = TimeCell{CellKind::kFailed, 0};
  } else {
    std::uint32_t ms = 0;
    for (; i < 6; ++i) ms = ms * 10 + static_cast<std::uint32_t>(p[i] - '0');
    cell = TimeCell{CellKind::kTime, ms};
  }
}

void StoreFailure(HistoryRow& row, const Capture* caps, int, const char* line, std::size_t n, bool full,
                  int) {
  if (!full) return;
  FailureLine& fail = row.failures[caps[1].p[0] - TestDigit(0)];
  fail.step.set(caps[4].p, caps[4].n);
  fail.line.set(line, n);
}

void StoreStopped(HistoryRow& row, const Capture*, int, const char* line, std::size_t n, bool full, int) {
  if (!full) return;
  row.stopped = true;
  row.stop.set(line, n);
}

void StoreMode(HistoryRow& row, const Capture*, int, const char*, std::size_t, bool full, int) {
  if (full) row.sync = true;
}

struct Form {
  const Piece* pieces;
  int count;
  Store store;  // null: no such form
  int arg;
};
template <std::size_t N>
constexpr Form FormOf(const Piece (&pieces)[N], Store store, int arg = 0) {
  static_assert(N <= kMaxPieces);
  return Form{pieces, static_cast<int>(N), store, arg};
}
constexpr Form kEmptyForm = {nullptr, 0, StoreNothing, 0};

enum : unsigned char {
  kOptional = 1,  // may be absent
  kRepeated = 2,  // may come any number of times
};
struct LayoutLine {
  Form forms[4];  // the line, and the other forms it may take
  unsigned char flags = 0;
};

// Laid out by hand: a line of the report a row.
// clang-format off
// The banner's own lines may say anything but that the run was cut short.
constexpr Piece kAnyLine[] = {Not(kCutShortText), Rest(0, 255)};
// Every number at the digits its field shows: month, day and year 1 or 2
// (no leading zero), the hour 1 or 2, minutes and seconds 2.
constexpr Piece ROW03[] = {Literal(MSG22A), Span(kDigits, 1, 2), Literal(console::MSG12A), Span(kDigits, 1, 2), Literal(console::MSG12A), Span(kDigits, 1, 2),
                           Literal(MSG23A), Span(kDigits, 1, 2), Literal(console::MSG13A), Span(kDigits, 2, 2), Literal(console::MSG13A), Span(kDigits, 2, 2),
                           Literal(MSG24A), Rest(1, 40)};
// The description rows, each field at its width; the drive letter after
// the first.
constexpr Piece ROW04[] = {Literal(MSG26A), Fixed(kFieldWidths[0]), Literal(MSG27A), Fixed(1)};
constexpr Piece ROW05[] = {Literal(MSG28A), Fixed(kFieldWidths[1])};
constexpr Piece ROW06[] = {Literal(MSG29A), Fixed(kFieldWidths[2])};
constexpr Piece ROW07[] = {Literal(MSG30A), Fixed(kFieldWidths[3])};
constexpr Piece ROW08[] = {Literal(MSG31A), Fixed(kFieldWidths[4])};
constexpr Piece ROW09[] = {Fixed(kFieldWidths[5])};
constexpr Piece ROW10[] = {Fixed(kFieldWidths[6])};
// The CPU figure's field: three integer digits, two decimals.
constexpr Piece ROW11[] = {Literal(MSG32A), Span(kDigits, 1, 3), Literal(console::MSG06A), Span(kDigits, 2, 2)};
constexpr Piece ROW11N[] = {Literal(MSG32A), Literal(kNotRatedShort)};
constexpr Piece kWriteHead[] = {Literal(LineOf(MSG33A, 1))};
constexpr Piece kWriteColumns[] = {Literal(LineOf(MSG33A, 2))};
constexpr Piece kReadHead[] = {Literal(LineOf(MSG39A, 1))};
constexpr Piece kReadColumns[] = {Literal(LineOf(MSG39A, 2))};
constexpr Piece TROW1[] = {Literal(MSG34A), Cell()};
constexpr Piece TROW2[] = {Literal(MSG35A), Cell()};
constexpr Piece TROW3[] = {Literal(MSG36A), Cell()};
constexpr Piece TROW4[] = {Literal(MSG37A), Cell()};
constexpr Piece TROW5[] = {Literal(MSG38A), Cell()};
constexpr Piece kFailureLine[] = {Literal(kTestFilePrefix), Span(kTestDigits.set, 1, 1), Literal(kTestFileSuffix), Literal(kFileSeparatorText), Span(kWord, 1, 15), Literal(kStepFailedText), Rest(0, 200)};
// The disk figure's: two integer digits, three decimals.
constexpr Piece ROW16[] = {Literal(LineOf(MSG40A, 1)), Span(kDigits, 1, 2), Literal(console::MSG06A), Span(kDigits, 3, 3)};
constexpr Piece ROW16N[] = {Literal(LineOf(MSG40A, 1)), Literal(kNotRatedText)};
constexpr Piece ROW16S[] = {Literal(LineOf(MSG40A, 1)), Literal(kNotRatedStoppedText)};
constexpr Piece kStopLine[] = {Literal(kStoppedText), Rest(0, 200)};
constexpr Piece kModeLine[] = {Literal(LineOf(kSyncModeText, 0))};
constexpr Piece kInMemoryModeLine[] = {Literal(LineOf(kSyncModeText, 0)), Literal(kModeNoteText), Literal(kInMemoryText)};
constexpr Piece kWriteTimesLine[] = {Literal(kWriteTimesText), Rest(1, 255)};
constexpr Piece kReadTimesLine[] = {Literal(kReadTimesText), Rest(1, 255)};
constexpr Piece kEarlierWriteLatencyLine[] = {Literal(kEarlierWriteLatencyText), Rest(1, 200)};
constexpr Piece kEarlierReadLatencyLine[] = {Literal(kEarlierReadLatencyText), Rest(1, 200)};

static_assert(LineOf(MSG33A, 0).count == 0 && LineOf(MSG39A, 0).count == 0 &&
              LineOf(MSG40A, 0).count == 0, "the tables and the disk line follow an empty line");
static_assert(LineOf(MSG20A, 3).count == 0, "the banner ends with an empty line");

// Every line after the banner's first, in order.
constexpr LayoutLine kLayout[] = {
    {{FormOf(kAnyLine, StoreNothing)}},  // notice
    {{FormOf(kAnyLine, StoreNothing)}},  // address
    {{kEmptyForm}},
    {{FormOf(ROW03, StoreDate)}},
    {{FormOf(ROW04, StoreSystem)}},
    {{FormOf(ROW05, StoreField, 1)}},
    {{FormOf(ROW06, StoreField, 2)}},
    {{FormOf(ROW07, StoreField, 3)}},
    {{FormOf(ROW08, StoreField, 4)}},
    {{FormOf(ROW09, StoreField, 5)}},
    {{FormOf(ROW10, StoreField, 6)}},
    {{FormOf(ROW11, StoreCpu), FormOf(ROW11N, StoreNothing)}},
    {{kEmptyForm}},
    {{FormOf(kWriteHead, StoreNothing)}},
    {{FormOf(kWriteColumns, StoreNothing)}},
    {{FormOf(TROW1, StoreCell, 0)}},
    {{FormOf(TROW2, StoreCell, 1)}},
    {{FormOf(TROW3, StoreCell, 2)}},
    {{FormOf(TROW4, StoreCell, 3)}},
    {{FormOf(TROW5, StoreCell, 4)}},
    {{kEmptyForm}},
    {{FormOf(kReadHead, StoreNothing)}},
    {{FormOf(kReadColumns, StoreNothing)}},
    {{FormOf(TROW1, StoreCell, kReadTable + 0)}},
    {{FormOf(TROW2, StoreCell, kReadTable + 1)}},
    {{FormOf(TROW3, StoreCell, kReadTable + 2)}},
    {{FormOf(TROW4, StoreCell, kReadTable + 3)}},
    {{FormOf(TROW5, StoreCell, kReadTable + 4)}},
    {{FormOf(kFailureLine, StoreFailure)}, kOptional | kRepeated},
    {{kEmptyForm}},
    {{FormOf(ROW16, StoreDisk), FormOf(ROW16N, StoreNotRated), FormOf(ROW16S, StoreNotRated)}},
    {{FormOf(kStopLine, StoreStopped)}, kOptional | kRepeated},
    {{FormOf(kModeLine, StoreMode), FormOf(kInMemoryModeLine, StoreMode)}, kOptional},
    {{FormOf(kWriteTimesLine, StoreNothing), FormOf(kReadTimesLine, StoreNothing),
      FormOf(kEarlierWriteLatencyLine, StoreNothing), FormOf(kEarlierReadLatencyLine, StoreNothing)}, kOptional | kRepeated},
};
// clang-format on
constexpr int kSteps = sizeof kLayout / sizeof kLayout[0];
static_assert(kLayout[kDateStep].forms[0].pieces == ROW03, "the date line's step");

// How many forms of the layout store their values with store.
constexpr int CountStores(Store store) {
  int n = 0;
  for (const LayoutLine& l : kLayout)
    for (const Form& form : l.forms) n += form.store == store;
  return n;
}
static_assert(CountStores(StoreSystem) + CountStores(StoreField) == kFieldCount, "a row for every field");
static_assert(CountStores(StoreCell) == 2 * kTestCount, "a row for every test in each table");

}  // namespace

LineMatch MatchLayoutLine(int* step, const char* line, std::size_t n, bool part, HistoryRow& row) {
  const Form* found = nullptr;
  Capture caps[kMaxPieces];
  for (int s = *step; s < kSteps; ++s) {
    const LayoutLine& l = kLayout[s];
    for (const Form& form : l.forms) {
      if (!form.store) continue;
      Capture at[kMaxPieces];
      for (Capture& c : at) c = Capture{line, 0};
      LineMatch m = MatchPieces(form.pieces, form.count, line, n, at);
      if (m == LineMatch::kFull) {
        form.store(row, at, form.count, line, n, true, form.arg);
        *step = l.flags & kRepeated ? s : s + 1;
        return LineMatch::kFull;
      }
      // An empty line is a line of its own, never the start of another.
      if (m == LineMatch::kPart && n > 0 && !found) {
        found = &form;
        std::memcpy(caps, at, sizeof caps);
      }
    }
    if (!(l.flags & kOptional)) break;
  }
  if (!found) return LineMatch::kNo;
  if (part) found->store(row, caps, found->count, line, n, false, found->arg);
  return LineMatch::kPart;
}

}  // namespace report
