#include "history/report_layout.h"

#include <cstdint>
#include <cstring>

#include "report/texts.h"

namespace history {

namespace {

using console::MakeText;
using console::Text;
using report::TestDigit;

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

constexpr int kMaxPieces = 16;

// A line matched against a form: where each piece was found, as far as
// the line reached (a partial line does not reach them all). Left
// uninitialised beyond that: a line is matched against many forms.
struct Match {
  struct Found {
    const char* p;
    std::size_t n;
  };
  std::string_view line;
  Found found[kMaxPieces];
  int reached;
  int count;  // of the form's pieces
  bool full;  // else the line ends early: only what is text as it stands is kept
  int arg;    // the form's: a field, or a test and its table

  std::string_view Piece(int i) const {
    return i < reached ? std::string_view(found[i].p, found[i].n) : std::string_view();
  }
  std::string_view Last() const { return Piece(count - 1); }
  // The text from piece `from` to the end of the last piece up to `to`
  // that the line reached.
  std::string_view Across(int from, int to) const {
    if (from >= reached) return {};
    const Found& last = found[to < reached ? to : reached - 1];
    return std::string_view(found[from].p, static_cast<std::size_t>(last.p + last.n - found[from].p));
  }
};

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

// What the history keeps of a failure line or a stop line, as the
// report's widest lines have it.
constexpr std::size_t kLongestLine = 200;

bool IsPrintable(char c) {
  auto b = static_cast<unsigned char>(c);
  return b >= 0x20 && b != 0x7F;
}

// Whether k (at most 6) characters can begin a time cell.
bool CanBeginCell(const char* p, std::size_t k) {
  const Text failed = report::kFailedText;
  if (k > 0 && p[0] == failed.bytes[0]) return std::memcmp(p, failed.bytes, k) == 0;
  std::size_t i = 0;
  while (i < k && p[i] == ' ') ++i;
  while (i < k && p[i] >= '0' && p[i] <= '9') ++i;
  return i == k;
}

// Most literals are a few bytes ("/", ":   Time: "): compared in place.
bool Same(const char* a, const char* b, std::size_t n) {
  if (n > 16) return std::memcmp(a, b, n) == 0;
  for (std::size_t i = 0; i < n; ++i)
    if (a[i] != b[i]) return false;
  return true;
}

// How many of the first n bytes are printable, eight at a time while
// none of them is a control character (below 0x20, or 0x7F).
std::size_t PrintableRun(const char* p, std::size_t n) {
  constexpr std::uint64_t kOnes = 0x0101010101010101ull, kHighs = 0x8080808080808080ull;
  std::size_t k = 0;
  for (; k + 8 <= n; k += 8) {
    std::uint64_t w;
    std::memcpy(&w, p + k, 8);
    std::uint64_t del = w ^ (kOnes * 0x7F);
    // A byte below 0x20 (as ASCII: bytes from 0x80 on are printable in
    // the report's code page), or 0x7F.
    std::uint64_t low = (w & ~kHighs) - kOnes * 0x20;
    if (((low & ~w) | ((del - kOnes) & ~del)) & kHighs) break;
  }
  while (k < n && IsPrintable(p[k])) ++k;
  return k;
}

bool InSet(const Piece& piece, char c) {
  if (piece.text == kDigits) return c >= '0' && c <= '9';  // most spans are numbers
  return std::memchr(piece.text, c, piece.length) != nullptr;
}

LineMatch MatchPieces(const Piece* pieces, int count, std::string_view line, Match& m) {
  const std::size_t n = line.size();
  std::size_t at = 0;
  m.reached = 0;
  for (int i = 0; i < count; ++i) {
    const Piece& piece = pieces[i];
    const char* q = line.data() + at;
    std::size_t left = n - at;
    std::size_t k = 0;
    switch (piece.kind) {
      case PieceKind::kLiteral:
        k = left < piece.length ? left : piece.length;
        if (!Same(q, piece.text, k)) return LineMatch::kNo;
        break;
      case PieceKind::kSpan:
        while (k < left && k < piece.max && InSet(piece, q[k])) ++k;
        break;
      case PieceKind::kFixed:
        k = PrintableRun(q, left < piece.min ? left : piece.min);
        break;
      case PieceKind::kCell:
        k = left < piece.min ? left : piece.min;
        if (!CanBeginCell(q, k)) return LineMatch::kNo;
        break;
      case PieceKind::kRest:
        k = PrintableRun(q, left);
        if (k < left || k > piece.max) return LineMatch::kNo;
        break;
      case PieceKind::kNot:
        if (left >= piece.length && std::memcmp(q, piece.text, piece.length) == 0) return LineMatch::kNo;
        break;
    }
    m.found[i] = Match::Found{q, k};
    m.reached = i + 1;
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
using Store = void (*)(ReportRow& row, const Match& m);

// Pieces a partial line did not reach are empty.
void StoreDate(ReportRow& row, const Match& m) {
  row.run.date = row.Keep(m.Across(1, 5));
  row.run.time = row.Keep(m.Across(7, 11));
  row.run.operating_system = row.Keep(m.Piece(13));
}

void StoreSystem(ReportRow& row, const Match& m) {
  row.run.fields[0] = row.KeepField(m.Piece(1));
  row.run.drive = m.Piece(3).empty() ? 0 : m.Piece(3)[0];
}

void StoreField(ReportRow& row, const Match& m) { row.run.fields[m.arg] = row.KeepField(m.Last()); }

// A figure: digits, the point, digits.
void StoreCpu(ReportRow& row, const Match& m) {
  if (m.full) row.run.cpu_shown = row.Keep(m.Across(1, 3));
}

void StoreDisk(ReportRow& row, const Match& m) {
  if (!m.full) return;
  row.run.disk_shown = row.Keep(m.Across(1, 3));
  row.whole = true;
}

void StoreNotRated(ReportRow& row, const Match& m) {
  if (!m.full) return;
  row.not_rated = true;
  row.whole = true;
  row.run.disk_shown = row.Keep(std::string_view(report::kNotRatedShort.bytes, report::kNotRatedShort.count));
}

// arg: the test, plus kReadTable for the read table.
constexpr int kReadTable = kTestCount;
void StoreCell(ReportRow& row, const Match& m) {
  if (!m.full) return;
  RunTest& test = row.run.tests[m.arg % kReadTable];
  PhaseTime& phase = m.arg < kReadTable ? test.write : test.read;
  std::string_view cell = m.Piece(1);
  std::size_t i = 0;
  while (i < cell.size() && cell[i] == ' ') ++i;
  if (i == cell.size()) return;  // six spaces: the phase never ran
  if (cell[i] == report::kFailedText.bytes[0]) {
    phase.failed = test.failed = true;
    return;
  }
  std::uint32_t ms = 0;
  for (; i < cell.size(); ++i) ms = ms * 10 + static_cast<std::uint32_t>(cell[i] - '0');
  phase.ms = ms;
  phase.has_ms = true;
}

void StoreFailure(ReportRow& row, const Match& m) {
  if (!m.full) return;
  int n = m.Piece(1)[0] - TestDigit(0);
  RunTest& test = row.run.tests[n];
  test.failed = true;
  test.step = row.Keep(m.Piece(4));
  std::string_view line = m.line.substr(0, kLongestLine);
  row.failures[n] = line;
  std::string_view mark(report::kStepFailedText.bytes, report::kStepFailedText.count);
  std::size_t at = line.find(mark);
  if (at != std::string_view::npos) test.reason = row.Keep(line.substr(at + mark.size()));
}

void StoreStopped(ReportRow& row, const Match& m) {
  if (!m.full) return;
  row.stopped = true;
  row.stop = m.line.substr(0, kLongestLine);
}

void StoreMode(ReportRow& row, const Match& m) {
  if (m.full) row.run.sync = true;
}

void StoreInMemoryMode(ReportRow& row, const Match& m) {
  if (m.full) row.run.sync = row.run.in_memory = true;
}

struct Form {
  const Piece* pieces;  // null: no such form
  int count;
  Store store;  // null: the line holds nothing to keep
  int arg;
};
template <std::size_t N>
constexpr Form FormOf(const Piece (&pieces)[N], Store store = nullptr, int arg = 0) {
  static_assert(N <= kMaxPieces);
  return Form{pieces, static_cast<int>(N), store, arg};
}
// An empty line: no pieces.
constexpr Piece kNothing[] = {Literal(MakeText(""))};
constexpr Form kEmptyForm = FormOf(kNothing);

enum : unsigned char {
  kOptional = 1,   // may be absent
  kRepeated = 2,   // may come any number of times
  kAfterMode = 4,  // only after the mode line: the lines the device mode writes under it
};
struct LayoutLine {
  Form forms[4];  // the line, and the other forms it may take
  unsigned char flags = 0;
};

// Laid out by hand: a line of the report a row.
// clang-format off
// The banner's own lines may say anything but that the run was cut short.
constexpr Piece kAnyLine[] = {Not(report::kCutShortText), Rest(0, 255)};
// Every number at the digits its field shows: month, day and year 1 or 2
// (no leading zero), the hour 1 or 2, minutes and seconds 2.
constexpr Piece ROW03[] = {Literal(report::MSG22A), Span(kDigits, 1, 2), Literal(console::MSG12A), Span(kDigits, 1, 2), Literal(console::MSG12A), Span(kDigits, 1, 2),
                           Literal(report::MSG23A), Span(kDigits, 1, 2), Literal(console::MSG13A), Span(kDigits, 2, 2), Literal(console::MSG13A), Span(kDigits, 2, 2),
                           Literal(report::MSG24A), Rest(1, 40)};
// The description rows, each field at its width; the drive letter after
// the first.
constexpr Piece ROW04[] = {Literal(report::MSG26A), Fixed(report::kFieldWidths[0]), Literal(report::MSG27A), Fixed(1)};
constexpr Piece ROW05[] = {Literal(report::MSG28A), Fixed(report::kFieldWidths[1])};
constexpr Piece ROW06[] = {Literal(report::MSG29A), Fixed(report::kFieldWidths[2])};
constexpr Piece ROW07[] = {Literal(report::MSG30A), Fixed(report::kFieldWidths[3])};
constexpr Piece ROW08[] = {Literal(report::MSG31A), Fixed(report::kFieldWidths[4])};
constexpr Piece ROW09[] = {Fixed(report::kFieldWidths[5])};
constexpr Piece ROW10[] = {Fixed(report::kFieldWidths[6])};
// The CPU figure's field: three integer digits, two decimals.
constexpr Piece ROW11[] = {Literal(report::MSG32A), Span(kDigits, 1, 3), Literal(console::MSG06A), Span(kDigits, 2, 2)};
constexpr Piece ROW11N[] = {Literal(report::MSG32A), Literal(report::kNotRatedShort)};
constexpr Piece kWriteHead[] = {Literal(LineOf(report::MSG33A, 1))};
constexpr Piece kWriteColumns[] = {Literal(LineOf(report::MSG33A, 2))};
constexpr Piece kReadHead[] = {Literal(LineOf(report::MSG39A, 1))};
constexpr Piece kReadColumns[] = {Literal(LineOf(report::MSG39A, 2))};
constexpr Piece TROW1[] = {Literal(report::MSG34A), Cell()};
constexpr Piece TROW2[] = {Literal(report::MSG35A), Cell()};
constexpr Piece TROW3[] = {Literal(report::MSG36A), Cell()};
constexpr Piece TROW4[] = {Literal(report::MSG37A), Cell()};
constexpr Piece TROW5[] = {Literal(report::MSG38A), Cell()};
constexpr Piece kFailureLine[] = {Literal(report::kTestFilePrefix), Span(kTestDigits.set, 1, 1), Literal(report::kTestFileSuffix), Literal(kFileSeparatorText), Span(kWord, 1, 15), Literal(report::kStepFailedText), Rest(0, 200)};
// The disk figure's: two integer digits, three decimals.
constexpr Piece ROW16[] = {Literal(LineOf(report::MSG40A, 1)), Span(kDigits, 1, 2), Literal(console::MSG06A), Span(kDigits, 3, 3)};
constexpr Piece ROW16N[] = {Literal(LineOf(report::MSG40A, 1)), Literal(report::kNotRatedText)};
constexpr Piece ROW16S[] = {Literal(LineOf(report::MSG40A, 1)), Literal(report::kNotRatedStoppedText)};
constexpr Piece kStopLine[] = {Literal(report::kStoppedText), Rest(0, 200)};
constexpr Piece kModeLine[] = {Literal(LineOf(report::kSyncModeText, 0))};
constexpr Piece kInMemoryModeLine[] = {Literal(LineOf(report::kSyncModeText, 0)), Literal(report::kModeNoteText), Literal(report::kInMemoryText)};
constexpr Piece kWriteTimesLine[] = {Literal(report::kWriteTimesText), Rest(1, 255)};
constexpr Piece kReadTimesLine[] = {Literal(report::kReadTimesText), Rest(1, 255)};
constexpr Piece kEarlierWriteLatencyLine[] = {Literal(report::kEarlierWriteLatencyText), Rest(1, 200)};
constexpr Piece kEarlierReadLatencyLine[] = {Literal(report::kEarlierReadLatencyText), Rest(1, 200)};

static_assert(LineOf(report::MSG33A, 0).count == 0 && LineOf(report::MSG39A, 0).count == 0 &&
              LineOf(report::MSG40A, 0).count == 0, "the tables and the disk line follow an empty line");
static_assert(LineOf(report::MSG20A, 3).count == 0, "the banner ends with an empty line");

// Every line after the banner's first, in order.
constexpr LayoutLine kLayout[] = {
    {{FormOf(kAnyLine)}},  // notice
    {{FormOf(kAnyLine)}},  // address
    {{kEmptyForm}},
    {{FormOf(ROW03, StoreDate)}},
    {{FormOf(ROW04, StoreSystem)}},
    {{FormOf(ROW05, StoreField, 1)}},
    {{FormOf(ROW06, StoreField, 2)}},
    {{FormOf(ROW07, StoreField, 3)}},
    {{FormOf(ROW08, StoreField, 4)}},
    {{FormOf(ROW09, StoreField, 5)}},
    {{FormOf(ROW10, StoreField, 6)}},
    {{FormOf(ROW11, StoreCpu), FormOf(ROW11N)}},
    {{kEmptyForm}},
    {{FormOf(kWriteHead)}},
    {{FormOf(kWriteColumns)}},
    {{FormOf(TROW1, StoreCell, 0)}},
    {{FormOf(TROW2, StoreCell, 1)}},
    {{FormOf(TROW3, StoreCell, 2)}},
    {{FormOf(TROW4, StoreCell, 3)}},
    {{FormOf(TROW5, StoreCell, 4)}},
    {{kEmptyForm}},
    {{FormOf(kReadHead)}},
    {{FormOf(kReadColumns)}},
    {{FormOf(TROW1, StoreCell, kReadTable + 0)}},
    {{FormOf(TROW2, StoreCell, kReadTable + 1)}},
    {{FormOf(TROW3, StoreCell, kReadTable + 2)}},
    {{FormOf(TROW4, StoreCell, kReadTable + 3)}},
    {{FormOf(TROW5, StoreCell, kReadTable + 4)}},
    {{FormOf(kFailureLine, StoreFailure)}, kOptional | kRepeated},
    {{kEmptyForm}},
    {{FormOf(ROW16, StoreDisk), FormOf(ROW16N, StoreNotRated), FormOf(ROW16S, StoreNotRated)}},
    {{FormOf(kStopLine, StoreStopped)}, kOptional | kRepeated},
    {{FormOf(kModeLine, StoreMode), FormOf(kInMemoryModeLine, StoreInMemoryMode)}, kOptional},
    {{FormOf(kWriteTimesLine), FormOf(kReadTimesLine), FormOf(kEarlierWriteLatencyLine), FormOf(kEarlierReadLatencyLine)}, kOptional | kRepeated | kAfterMode},
};
// clang-format on
constexpr int kSteps = sizeof kLayout / sizeof kLayout[0];
static_assert(kLayout[kDateStep].forms[0].pieces == ROW03, "the date line's step");

// How many forms of the layout store their values with store.
constexpr int CountStores(Store store) {
  int n = 0;
  for (const LayoutLine& l : kLayout)
    for (const Form& form : l.forms) n += form.pieces && form.store == store;
  return n;
}
static_assert(CountStores(StoreSystem) + CountStores(StoreField) == kFieldCount, "a row for every field");
static_assert(CountStores(StoreCell) == 2 * kTestCount, "a row for every test in each table");

void Apply(const Form& form, Match& m, bool full) {
  m.count = form.count;
  m.full = full;
  m.arg = form.arg;
}

}  // namespace

bool StartsLikeModeLine(std::string_view line) {
  // The mode line's first word, and the first piece of each line under it.
  const console::Text mode = LineOf(report::kSyncModeText, 0);
  std::string_view all(mode.bytes, mode.count);
  if (line.substr(0, all.find(':') + 1) == all.substr(0, all.find(':') + 1)) return true;
  for (const LayoutLine& l : kLayout) {
    if (!(l.flags & kAfterMode)) continue;
    for (const Form& form : l.forms) {
      if (!form.pieces || form.pieces[0].kind != PieceKind::kLiteral) continue;
      std::string_view start(form.pieces[0].text, form.pieces[0].length);
      if (line.substr(0, start.size()) == start) return true;
    }
  }
  return false;
}

LineMatch MatchLayoutLine(int* step, std::string_view line, bool part, ReportRow& row) {
  const Form* found = nullptr;
  Match kept;
  for (int s = *step; s < kSteps; ++s) {
    const LayoutLine& l = kLayout[s];
    for (const Form& form : l.forms) {
      if (!form.pieces || ((l.flags & kAfterMode) && !row.run.sync)) continue;
      Match m;
      m.line = line;
      LineMatch got = MatchPieces(form.pieces, form.count, line, m);
      if (got == LineMatch::kFull) {
        Apply(form, m, true);
        if (form.store) form.store(row, m);
        *step = l.flags & kRepeated ? s : s + 1;
        return LineMatch::kFull;
      }
      // An empty line is a line of its own, never the start of another.
      if (got == LineMatch::kPart && !line.empty() && !found) {
        found = &form;
        kept = m;
      }
    }
    if (!(l.flags & kOptional)) break;
  }
  if (!found) return LineMatch::kNo;
  Apply(*found, kept, false);
  if (part && found->store) found->store(row, kept);
  return LineMatch::kPart;
}

}  // namespace history
