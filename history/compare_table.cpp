/*
 * Turns a finished comparison into text in two forms: a table fitted to a given width, and CSV.
 * The table takes two passes over the groups and their figures: the first makes the cells and
 * measures the columns, the second prints headings and lines and tallies what the legend and the
 * closing counts need. The table's text leaves through Put, directly or by way of Wrap, which is
 * what holds lines to the width. The CSV shares none of that layout: it writes numbers in full and
 * leaves a column empty where a figure has no value.
 */
#include "history/compare_table.h"

#include <cstdio>
#include <string_view>
#include <vector>

#include "disktest/test_setup.h"
#include "history/characters.h"
#include "history/csv_line.h"
#include "os/terminal_text.h"
#include "report/grouped.h"

namespace history {

namespace {

using report::Grouped;

// One character but three bytes in UTF-8, so widths here are measured with Columns, not size().
constexpr std::string_view kEllipsis = "\xE2\x80\xA6";
constexpr std::size_t kIndent = 2;  // of a group's figure lines

std::string Fixed(double v, int decimals) {
  char b[64];
  std::snprintf(b, sizeof b, "%.*f", decimals, v);
  return b;
}

// Four decimals would show a smaller p as 0.0000, as if it were zero: 0.00004 becomes "<0.0001".
std::string PText(double p) { return p >= 0.0001 ? Fixed(p, 4) : "<0.0001"; }

std::string Runs(std::size_t n) {
  return Grouped(static_cast<std::uint64_t>(n)) + (n == 1 ? " run" : " runs");
}

// The line, cut to the width and ended.
void Put(std::string& out, std::string line, std::size_t width) {
  while (!line.empty() && line.back() == ' ') line.pop_back();
  // The padding is dropped before this test, so a line is cut only for what can be seen.
  if (Columns(line) > width) line = CutTo(line, width, kEllipsis);
  out += line;
  out += '\n';
}

// Words filled into lines of the width, the lines after the first
// indented.
void Wrap(std::string& out, std::string_view text, std::size_t width, std::size_t indent = 0) {
  std::string line;
  bool first = true;
  while (!text.empty()) {
    std::size_t space = text.find(' ');
    std::string_view word = text.substr(0, space);
    // The 1 is the space that would go before the word. A word wider than the width still gets
    // onto a line, and Put cuts it there.
    if (!line.empty() && Columns(line) + 1 + Columns(word) > width) {
      Put(out, line, width);
      line.assign(indent, ' ');
      first = false;
    }
    // No space goes before the first word of a line: a line that holds only its indent already
    // stands where the word belongs.
    if (!line.empty() && (first || Columns(line) > indent)) line += ' ';
    line += word;
    text = space == std::string_view::npos ? std::string_view() : text.substr(space + 1);
  }
  if (!line.empty()) Put(out, line, width);
}

// The columns of a figure's line.
enum Cell { kName, kBase, kAfter, kRatio, kInterval, kP, kVerdict, kCellCount };
// Titles and alignments are indexed by Cell, so all three must keep the same order.
constexpr const char* kTitles[kCellCount] = {"Figure",       "Base",   "New",    "Ratio",
                                             "95% interval", "p Holm", "Verdict"};
constexpr bool kRight[kCellCount] = {false, true, true, true, true, true, false};

// A figure's cells, as far as it was compared; the rest of the line says
// why not.
struct Row {
  // An empty kBase cell also tells the line maker that there are no medians, and so where rest
  // begins.
  std::string cells[kCellCount];
  std::string rest;
};

// Fills the cells in stages and returns early: with too few runs only the name, without a ratio
// the name and both medians, otherwise every cell and an empty rest.
Row RowOf(const FigureComparison& f) {
  Row r;
  r.cells[kName] = f.figure.Label();
  if (f.verdict == Verdict::kTooFew) {
    r.rest = TooFewText(f.base.size(), f.after.size());
    return r;
  }
  int decimals = f.figure.Decimals();
  r.cells[kBase] = Grouped(f.base_median, decimals);
  r.cells[kAfter] = Grouped(f.after_median, decimals);
  if (f.verdict == Verdict::kNoRatio) {
    r.rest = "no ratio: a value of 0 (whole milliseconds)";
    return r;
  }
  r.cells[kRatio] = Fixed(f.ratio, 3);
  r.cells[kInterval] = f.shift.bounded ? Fixed(f.low, 3) + "-" + Fixed(f.high, 3) : "unbounded";
  r.cells[kP] = PText(f.p_holm);
  r.cells[kVerdict] = VerdictWord(f.verdict);
  return r;
}

// The name comes from the inputs, so it is escaped for the terminal. Where the group has a reason
// not to be compared, that reason replaces the run counts.
std::string Heading(const GroupComparison& g) {
  std::string s = os::TerminalSafe(g.name) + ": ";
  if (std::string instead = NotComparedText(g); !instead.empty()) return s + instead;
  s += std::to_string(g.base_runs) + " and " + std::to_string(g.after_runs) + " runs";
  if (g.base_left + g.after_left != 0)
    s += " (" + std::to_string(g.base_left) + " and " + std::to_string(g.after_left) +
         " not complete, left out)";
  return s;
}

std::string TestSizes() {
  std::string s;
  for (int t = 0; t < kTestCount; ++t) {
    // Nothing before the first size, " and " before the last, a comma between the others: "a, b
    // and c".
    s += t == 0 ? "" : t + 1 == kTestCount ? " and " : ", ";
    s += Grouped(std::uint64_t{disktest::kTests[t].record_size});
  }
  return s;
}

struct Counts {
  // Indexed by the Verdict's own value, so there is room for values 0 to 4; a further verdict
  // needs a larger array.
  std::size_t verdicts[5] = {};
  std::size_t groups_one_side = 0, groups_too_few = 0;
};

}  // namespace

std::string ComparisonTable(const Comparison& comparison, const ComparedInputs& inputs, std::size_t width) {
  std::string out;
  Put(out,
      "Base: " + os::TerminalSafe(inputs.base) + " (" + Runs(inputs.base_runs) +
          "); new: " + os::TerminalSafe(inputs.after) + " (" + Runs(inputs.after_runs) + ")",
      width);

  std::vector<Row> rows;
  std::size_t widths[kCellCount];
  // Starting from the titles keeps a column at least as wide as its heading, even when its cells
  // are all empty.
  for (int c = 0; c < kCellCount; ++c) widths[c] = Columns(kTitles[c]);
  for (const GroupComparison& g : comparison.groups)
    for (const FigureComparison& f : g.figures) {
      rows.push_back(RowOf(f));
      for (int c = 0; c < kCellCount; ++c) widths[c] = std::max(widths[c], Columns(rows.back().cells[c]));
    }
  std::size_t total = kIndent;
  for (std::size_t w : widths) total += w;
  // Seven cells have six gaps. Cells that sum to 60 make 62 with the indent and 74 with gaps of
  // two, which fits 80 columns; at a width of 73 the gaps shrink to one, and Put cuts what is
  // still too long.
  std::size_t gap = total + 2 * (kCellCount - 1) <= width ? 2 : 1;
  // A line of cells, as far as the row has them, then what it says instead.
  auto line = [&](const Row& r) {
    std::string s(kIndent, ' ');
    // Without a rest all the cells are written; with one, only the name when there are no medians,
    // or the name and both medians. The rest then runs on over the unused columns, and as it is in
    // no cell it never widens them.
    int last = r.rest.empty() ? kCellCount : r.cells[kBase].empty() ? kBase : kRatio;
    for (int c = 0; c < last; ++c) {
      if (c > 0) s.append(gap, ' ');
      // Cannot wrap below zero: widths holds the maximum over the titles and every row.
      std::size_t pad = widths[c] - Columns(r.cells[c]);
      if (kRight[c]) s.append(pad, ' ');
      s += r.cells[c];
      if (!kRight[c]) s.append(pad, ' ');
    }
    if (!r.rest.empty()) s += std::string(gap, ' ') + r.rest;
    return s;
  };
  Row titles;
  for (int c = 0; c < kCellCount; ++c) titles.cells[c] = kTitles[c];

  Counts counts;
  bool reports = false, sums = false, ratio = false;
  // Walks rows in step with the second pass, which must visit groups and figures in the same order
  // as the first. A group without figures added no rows, so skipping it keeps the two aligned.
  std::size_t next = 0;
  for (const GroupComparison& g : comparison.groups) {
    out += '\n';
    Wrap(out, Heading(g), width, kIndent);
    // Counted before the skip below, so that groups with only a heading still reach the closing
    // line.
    if (g.OneSide()) ++counts.groups_one_side;
    else if (!g.Compared()) ++counts.groups_too_few;
    if (g.figures.empty()) continue;
    if (g.origin == Origin::kReport) {
      reports = true;
      Put(out,
          std::string(kIndent, ' ') + "the times in whole ms; CPU, disk and writes/reads are not compared",
          width);
    }
    Put(out, line(titles), width);
    for (const FigureComparison& f : g.figures) {
      Put(out, line(rows[next++]), width);
      ++counts.verdicts[static_cast<int>(f.verdict)];
      sums = sums || f.figure.kind == Figure::Kind::kWrites;
      ratio = ratio || f.figure.kind == Figure::Kind::kWritesOverReads;
    }
  }

  out += '\n';
  // Built from parts, so that sums, writes/reads and whole milliseconds are explained only when
  // the table shows them.
  std::string legend =
      "Base, New: the medians of the complete runs. Ratio: New / Base; its 95% interval is the "
      "Hodges-Lehmann interval of the logarithms' shift, from their ranks, which assumes no distribution. "
      "p: the Mann-Whitney U test, two-sided, with Holm's correction over " +
      std::to_string(comparison.tests) + (comparison.tests == 1 ? " comparison" : " comparisons") +
      "; a verdict where the interval leaves out 1 and p is at most 0.05. T1 to T5: the tests of " +
      TestSizes() + "-byte records.";
  if (sums) legend += " writes, reads: the five tests' write or read times summed.";
  if (ratio)
    legend +=
        " writes/reads: each run's writes over its own reads, in which the machine's pace at the run's "
        "moment cancels: it moves when the writes and the reads move apart, not when both do (slower: the "
        "writes slowed against the reads).";
  if (reports)
    legend +=
        " A report keeps its times in whole milliseconds and its figures as the fields' last digits: "
        "a record (--json) keeps them exactly.";
  Wrap(out, legend, width);

  auto count = [&](Verdict v) { return counts.verdicts[static_cast<int>(v)]; };
  // These three counts are given even when 0; the ones after them only when there is something to
  // count, as in "Verdicts: 2 slower, 0 faster, 5 ~; 1 too few runs."
  std::string closing = "Verdicts: " + std::to_string(count(Verdict::kSlower)) + " slower, " +
                        std::to_string(count(Verdict::kFaster)) + " faster, " +
                        std::to_string(count(Verdict::kSame)) + " ~";
  if (std::size_t n = count(Verdict::kTooFew)) closing += "; " + std::to_string(n) + " too few runs";
  if (std::size_t n = count(Verdict::kNoRatio)) closing += "; " + std::to_string(n) + " no ratio";
  if (std::size_t n = counts.groups_too_few)
    closing += "; " + std::to_string(n) + (n == 1 ? " group" : " groups") + " with too few runs";
  if (std::size_t n = counts.groups_one_side)
    closing += "; " + std::to_string(n) + (n == 1 ? " group" : " groups") + " on one side only";
  Wrap(out, closing + ".", width);
  return out;
}

namespace {

// Both kinds of row below must write exactly these twenty columns in this order; nothing checks
// it.
constexpr const char* kCsvColumns[] = {"group",     "kept",      "mode",       "figure",         "unit",
                                       "larger_is", "base_runs", "new_runs",   "base_median",    "new_median",
                                       "ratio",     "ratio_low", "ratio_high", "hodges_lehmann", "u",
                                       "p",         "p_method",  "p_holm",     "verdict",        "note"};

}  // namespace

std::string ComparisonCsv(const Comparison& comparison) {
  std::string out;
  CsvLine row;
  for (const char* c : kCsvColumns) row.Text(c);
  row.Out(out);
  for (const GroupComparison& g : comparison.groups) {
    // The first three columns, the same for a group's single row and for its figures' rows.
    auto group = [&] {
      row.Text(g.name);
      row.Text(g.origin == Origin::kRecord ? "record" : "report");
      row.Text(g.sync ? "sync" : "cached");
    };
    if (g.figures.empty()) {
      group();
      // Figure, unit and larger_is, which a group without figures does not have.
      for (int i = 0; i < 3; ++i) row.Text("");
      row.Number(true, g.base_runs);
      row.Number(true, g.after_runs);
      // The ten columns from base_median to p_holm, left empty so that verdict and note fall under
      // their titles.
      for (int i = 0; i < 10; ++i) row.Text("");
      row.Text(g.OneSide() ? "not compared" : VerdictWord(Verdict::kTooFew));
      row.Text(NotComparedText(g));
      row.Out(out);
      continue;
    }
    for (const FigureComparison& f : g.figures) {
      // Medians exist even where a value of 0 prevents a ratio, so they have a condition of their
      // own. A false condition empties the column but does not drop it.
      bool compared = f.Compared(), medians = f.verdict != Verdict::kTooFew;
      group();
      row.Text(f.figure.Name());
      row.Text(f.figure.Unit());
      row.Text(f.figure.Rating() ? "faster" : "slower");
      row.Number(true, f.base.size());
      row.Number(true, f.after.size());
      row.Exact(medians, f.base_median);
      row.Exact(medians, f.after_median);
      row.Exact(compared, f.ratio);
      // An unbounded interval leaves both ends empty, where the table has the word "unbounded".
      row.Exact(compared && f.shift.bounded, f.low);
      row.Exact(compared && f.shift.bounded, f.high);
      row.Exact(compared, f.estimate);
      row.Exact(compared, f.test.u);
      row.Exact(compared, f.test.p);
      row.Text(compared ? (f.test.exact ? "exact" : "normal") : "");
      row.Exact(compared, f.p_holm);
      row.Text(VerdictWord(f.verdict));
      row.Text(f.verdict == Verdict::kNoRatio ? "a value of 0" : "");
      // Ends the row and clears it, so the same CsvLine serves for the next one.
      row.Out(out);
    }
  }
  return out;
}

}  // namespace history
