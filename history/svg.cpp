#include "history/svg.h"

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <string_view>

#include "history/characters.h"
#include "history/markup.h"
#include "report/grouped.h"
#include "report/texts.h"

namespace history {

namespace {

using report::Grouped;

constexpr double kWidth = SvgPage::kWidth;
constexpr double kLeft = 84;            // the plots' left edge: the value axis and its labels are left of it
constexpr double kRight = kWidth - 36;  // room for half a start time beyond the last run
constexpr double kPlotWidth = kRight - kLeft;

constexpr std::string_view kNotRated(report::kNotRatedShort.bytes, report::kNotRatedShort.count);

constexpr const char* kAxis = "#595959";
constexpr const char* kGrid = "#d4d4d4";
constexpr const char* kBand = "#ebebeb";  // behind a run that is not complete

// Each group's series in a dark ink on white, told by its marker's shape
// as well: eight inks and four shapes, thirty-two groups before a pair
// comes again.
constexpr const char* kGroupInks[] = {"#1f4e99", "#a34700", "#1d6b63", "#7b2d8e",
                                      "#806600", "#b3263e", "#3b6e22", "#4d4d4d"};
enum class Shape { kCircle, kSquare, kTriangle, kDiamond };
constexpr Shape kGroupShapes[] = {Shape::kCircle, Shape::kSquare, Shape::kTriangle, Shape::kDiamond};

struct Style {
  const char* ink;
  Shape shape;
};
Style StyleOf(std::size_t group) {
  constexpr std::size_t kInks = std::size(kGroupInks), kShapes = std::size(kGroupShapes);
  return {kGroupInks[group % kInks], kGroupShapes[(group + group / kInks) % kShapes]};
}

// What a panel plots.
struct Series {
  const char* name;  // the points' class
  int decimals;      // of a value in a point's title
  const char* unit;  // after it
};
constexpr Series kDisk{"disk", 2, ""};
constexpr Series kCpu{"cpu", 2, ""};
constexpr Series kTestSeries{"test", 3, " ms"};

// The runs of each group, in their order, and the groups' names.
struct Groups {
  std::vector<std::vector<std::size_t>> members;  // indices into the runs
  std::vector<std::string> names;

  explicit Groups(const SvgHistory& history) : names(history.groups) {
    std::size_t count = std::max<std::size_t>(names.size(), 1);
    for (const SvgRun& r : history.runs) count = std::max<std::size_t>(count, r.group + std::size_t{1});
    members.resize(count);
    names.resize(count);
    for (std::size_t i = 0; i < history.runs.size(); ++i) members[history.runs[i].group].push_back(i);
  }
};

std::string Number(double v, int decimals) {
  char b[64];
  std::snprintf(b, sizeof b, "%.*f", decimals, v);
  return b;
}

// A value axis: logarithmic over whole decades when every value is above
// zero, or when the values above zero span two decades or more (a zero,
// such as a time under a millisecond in a report, then sits on the axis
// line); else linear from zero.
struct Scale {
  bool log = true;
  bool zero_on_axis = false;  // log, and some value is zero
  double low = 0, high = 1;   // decades when log
  double top = 0, height = 1;

  double Y(double v) const {
    if (log && v <= 0) return top + height;
    double at = log ? std::log10(v) : v;
    return top + height - (at - low) / (high - low) * height;
  }
  // What the heading says of it.
  const char* Words() const {
    return !log ? "" : zero_on_axis ? " (log scale, 0 on the axis)" : " (log scale)";
  }
};

Scale MakeScale(const std::vector<double>& values, double top, double height) {
  Scale s;
  s.top = top;
  s.height = height;
  if (values.empty()) return s;
  double lowest = 0, highest = 0;  // above zero
  bool zero = false;
  for (double v : values) {
    if (v <= 0) {
      zero = true;
      continue;
    }
    lowest = lowest == 0 ? v : std::min(lowest, v);
    highest = std::max(highest, v);
  }
  constexpr double kWide = 100;  // two decades
  if (highest == 0 || (zero && highest / lowest < kWide)) {
    s.log = false;
    double step = 1;
    while (step * 5 < highest) step *= 10;
    s.low = 0;
    s.high = std::max(step, std::ceil(highest / step) * step);
    return s;
  }
  s.zero_on_axis = zero;
  // A decade below the lowest value for the zeros, apart from it.
  s.low = std::floor(std::log10(lowest)) - (zero ? 1 : 0);
  s.high = std::ceil(std::log10(highest));
  if (s.high <= s.low) s.high = s.low + 1;
  return s;
}

struct Tick {
  double value;
  std::string label;
};

std::string TickLabel(double v) {
  if (v >= 1) return Grouped(v, 0);
  int decimals = static_cast<int>(std::ceil(-std::log10(v) - 1e-9));
  return Number(v, decimals);
}

std::vector<Tick> Ticks(const Scale& s) {
  std::vector<Tick> ticks;
  if (s.log) {
    // Two and five in each decade as well when there are few decades.
    // The axis line is zero when a value is: its decade holds no tick.
    bool fine = s.high - s.low <= 2;
    int first = static_cast<int>(s.low), last = static_cast<int>(s.high);
    if (s.zero_on_axis) ticks.push_back({0, "0"});
    for (int e = s.zero_on_axis ? first + 1 : first; e <= last; ++e) {
      for (double m : {1.0, 2.0, 5.0}) {
        if (m != 1 && (!fine || e == last)) continue;
        double v = m * std::pow(10.0, e);
        ticks.push_back({v, TickLabel(v)});
      }
    }
  } else {
    double step = 1;
    while (step * 5 < s.high) step *= 10;
    if (s.high / step < 2) step /= 5;
    else if (s.high / step < 4) step /= 2;
    for (double v = 0; v <= s.high + step / 2; v += step) ticks.push_back({v, v == 0 ? "0" : TickLabel(v)});
  }
  return ticks;
}

// The document as it is written.
class Page : public SvgPage {
 public:
  void Line(double x1, double y1, double x2, double y2, const char* ink, double width = 1) {
    Format("<line x1=\"%.1f\" y1=\"%.1f\" x2=\"%.1f\" y2=\"%.1f\" stroke=\"%s\" stroke-width=\"%.1f\"/>\n",
           x1, y1, x2, y2, ink, width);
  }
  void Rect(double x, double y, double w, double h, const char* fill) {
    Format("<rect x=\"%.1f\" y=\"%.1f\" width=\"%.1f\" height=\"%.1f\" fill=\"%s\"/>\n", x, y, w, h, fill);
  }

  // A point in its group's shape, in the ink of the group around it
  // (BeginSeries); hollow when its run is not complete. Its title, if any,
  // is what a browser shows on pointing at it.
  void Point(const char* name, Shape shape, double x, double y, double r, bool hollow,
             const std::string& title, const char* kind = "point") {
    const char* element = "path";
    switch (shape) {
      case Shape::kCircle:
        element = "circle";
        Format("<circle class=\"%s %s\" cx=\"%.1f\" cy=\"%.1f\" r=\"%.1f\"", kind, name, x, y, r);
        break;
      case Shape::kSquare:
        element = "rect";
        r *= 0.9;  // as heavy as the circle
        Format("<rect class=\"%s %s\" x=\"%.1f\" y=\"%.1f\" width=\"%.1f\" height=\"%.1f\"", kind, name,
               x - r, y - r, 2 * r, 2 * r);
        break;
      case Shape::kTriangle:  // pointing up: the marks' cut short points down
        Format("<path class=\"%s %s\" d=\"M%.1f %.1fL%.1f %.1fL%.1f %.1fZ\"", kind, name, x, y - r * 1.2,
               x + r * 1.15, y + r * 0.8, x - r * 1.15, y + r * 0.8);
        break;
      case Shape::kDiamond:
        Format("<path class=\"%s %s\" d=\"M%.1f %.1fL%.1f %.1fL%.1f %.1fL%.1f %.1fZ\"", kind, name, x,
               y - r * 1.25, x + r * 1.25, y, x, y + r * 1.25, x - r * 1.25, y);
        break;
    }
    if (hollow) out += " fill=\"#ffffff\" stroke-width=\"1.5\"";
    if (title.empty()) {
      out += "/>\n";
      return;
    }
    out += "><title>" + MarkupText(title) + "</title></" + element + ">\n";
  }
  // A group's points, in its ink.
  void BeginSeries(const char* ink) {
    Format("<g class=\"series\" fill=\"%s\" stroke=\"%s\" stroke-width=\"0.75\">\n", ink, ink);
  }
  void EndSeries() { out += "</g>\n"; }

  // The mark of a run measured with --sync: a bar.
  void SyncMark(double x, double y, double r, const std::string& title) {
    Format("<rect class=\"sync\" x=\"%.1f\" y=\"%.1f\" width=\"%.1f\" height=\"%.1f\" fill=\"%s\"", x - r,
           y - r / 2.5, 2 * r, r / 1.25, kInk);
    if (title.empty()) out += "/>\n";
    else out += "><title>" + MarkupText(title) + "</title></rect>\n";
  }

  // The mark of a run that is not complete, in black: its shape alone
  // tells which.
  void Mark(State state, double x, double y, double r, const std::string& title) {
    Format("<g class=\"mark\" fill=\"none\" stroke=\"%s\" stroke-width=\"%.1f\">", kInk,
           std::max(1.0, r / 2.5));
    if (!title.empty()) out += "<title>" + MarkupText(title) + "</title>";
    switch (state) {
      case State::kFailed:  // a cross
        Format("<path d=\"M%.1f %.1fL%.1f %.1fM%.1f %.1fL%.1f %.1f\"/>", x - r, y - r, x + r, y + r, x - r,
               y + r, x + r, y - r);
        break;
      case State::kCutShort:  // a triangle pointing down, filled
        Format("<path d=\"M%.1f %.1fL%.1f %.1fL%.1f %.1fZ\" fill=\"%s\"/>", x - r, y - r, x + r, y - r, x,
               y + r, kInk);
        break;
      case State::kStopped:  // two bars, as a pause key has them
        Format("<path d=\"M%.1f %.1fV%.1fM%.1f %.1fV%.1f\"/>", x - r / 2, y - r, y + r, x + r / 2, y - r,
               y + r);
        break;
      case State::kInProgress:  // an open diamond
        Format("<path d=\"M%.1f %.1fL%.1f %.1fL%.1f %.1fL%.1f %.1fZ\"/>", x, y - r, x + r, y, x, y + r, x - r,
               y);
        break;
      case State::kDamaged:  // an exclamation mark
      case State::kUnreadable:
        Format("<path d=\"M%.1f %.1fV%.1fM%.1f %.1fV%.1f\"/>", x, y - r, y + r * 0.3, x, y + r * 0.7, y + r);
        break;
      case State::kComplete:
        break;
    }
    out += "</g>\n";
  }
};

// Where the runs go across a plot: run i of n in the middle of its slot.
struct Runs {
  double left, width;
  std::size_t n;
  double Slot() const { return width / static_cast<double>(std::max<std::size_t>(n, 1)); }
  double X(std::size_t i) const { return left + (static_cast<double>(i) + 0.5) * Slot(); }
  // The size of a point: smaller as the runs crowd.
  double Radius() const { return std::clamp(Slot() * 0.3, 1.2, 4.0); }
};

// Each point and mark names its run and value when there are so few runs
// that one can point at a single one: else the names would make the file
// many times larger for nothing.
constexpr std::size_t kTitledRuns = 1000;
bool Titled(const std::vector<SvgRun>& runs) { return runs.size() <= kTitledRuns; }

std::string RunName(const SvgRun& run) {
  std::string s = "run " + std::to_string(run.number);
  if (!run.start.empty()) s += " (" + run.start + ")";
  if (run.state != State::kComplete) s += ", " + std::string(StateWord(run.state));
  return s;
}

// A group's name where it is said (the legend, a point's title).
std::string GroupText(const std::string& name) { return name.empty() ? "runs" : name; }

// Behind each run that is not complete, a grey band across the plot: one
// for neighbours, and never thinner than a hairline.
void Bands(Page& page, const std::vector<SvgRun>& runs, const Runs& across, double top, double height) {
  constexpr double kThinnest = 0.5;
  for (std::size_t i = 0; i < runs.size(); ++i) {
    if (runs[i].state == State::kComplete) continue;
    std::size_t first = i;
    while (i + 1 < runs.size() && runs[i + 1].state != State::kComplete) ++i;
    double width = std::max(kThinnest, across.Slot() * static_cast<double>(i - first + 1));
    page.Format("<rect x=\"%.2f\" y=\"%.1f\" width=\"%.2f\" height=\"%.1f\" fill=\"%s\"/>\n",
                across.X(first) - across.Slot() / 2, top, width, height, kBand);
  }
}

// The value axis: grid lines across the plot, labels left of it when
// labelled.
void ValueAxis(Page& page, const Scale& scale, double left, double width, bool labelled) {
  for (const Tick& t : Ticks(scale)) {
    double y = scale.Y(t.value);
    page.Line(left, y, left + width, y, kGrid, 0.75);
    if (labelled) page.Text(left - 6, y + 4, t.label, " text-anchor=\"end\" font-size=\"11\"");
  }
  page.Line(left, scale.top, left, scale.top + scale.height, kAxis);
  page.Line(left, scale.top + scale.height, left + width, scale.top + scale.height, kAxis);
}

// The series of each group: its points, joined by a line where two of
// its runs that follow each other both have a value (other groups' runs
// may lie between), a gap where one has none.
template <typename Value>
void Plot(Page& page, const std::vector<SvgRun>& runs, const Groups& groups, const Runs& across,
          const Scale& scale, const Series& series, Value value, const char* what) {
  // A run without the value says so where its point would be, as long as
  // there is room for the words.
  constexpr double kWordsWidth = 22;
  if (across.Slot() >= kWordsWidth)
    for (std::size_t i = 0; i < runs.size(); ++i)
      if (!value(runs[i]))
        page.Text(across.X(i), scale.top + scale.height - 5, kNotRated,
                  " class=\"gap\" text-anchor=\"middle\" font-size=\"10\" fill=\"#595959\"");
  for (std::size_t g = 0; g < groups.members.size(); ++g) {
    const Style style = StyleOf(g);
    std::string path;
    bool joined = false;
    for (std::size_t i : groups.members[g]) {
      std::optional<double> v = value(runs[i]);
      if (!v) {
        joined = false;
        continue;
      }
      char b[64];
      std::snprintf(b, sizeof b, "%c%.1f %.1f", joined ? 'L' : 'M', across.X(i), scale.Y(*v));
      path += b;
      joined = true;
    }
    if (path.empty()) continue;
    page.BeginSeries(style.ink);
    page.out += "<path d=\"" + path + "\" fill=\"none\" stroke-width=\"1.25\" stroke-linejoin=\"round\"/>\n";
    for (std::size_t i : groups.members[g])
      if (std::optional<double> v = value(runs[i]))
        page.Point(series.name, style.shape, across.X(i), scale.Y(*v), across.Radius(),
                   runs[i].state != State::kComplete,
                   Titled(runs) ? RunName(runs[i]) + ", " + GroupText(groups.names[g]) + ": " + what + " " +
                                      Grouped(*v, series.decimals) + series.unit
                                : std::string());
    page.EndSeries();
  }
}

std::vector<double> Values(const std::vector<SvgRun>& runs, std::optional<double> (*value)(const SvgRun&)) {
  std::vector<double> values;
  for (const SvgRun& r : runs)
    if (std::optional<double> v = value(r)) values.push_back(*v);
  return values;
}

void Heading(Page& page, double y, std::string_view bold, std::string_view rest) {
  page.Format("<text x=\"%.1f\" y=\"%.1f\" font-size=\"14\"><tspan font-weight=\"bold\">", kLeft, y);
  page.out += MarkupText(bold);
  page.out += "</tspan>";
  page.out += MarkupText(rest);
  page.out += "</text>\n";
}

// A panel of one figure over the runs.
void FigurePanel(Page& page, const std::vector<SvgRun>& runs, const Groups& groups, double top, double height,
                 const Series& series, std::optional<double> (*value)(const SvgRun&), const char* heading,
                 const char* name, const char* unit, const char* axis) {
  Runs across{kLeft, kPlotWidth, runs.size()};
  std::vector<double> values = Values(runs, value);
  Scale scale = MakeScale(values, top, height);
  Heading(page, top - 10, heading, std::string(", ") + unit + (values.empty() ? "" : scale.Words()));
  Bands(page, runs, across, top, height);
  ValueAxis(page, scale, kLeft, kPlotWidth, !values.empty());
  page.Format("<text transform=\"translate(%.1f %.1f) rotate(-90)\" text-anchor=\"middle\" font-size=\"12\">",
              18.0, top + height / 2);
  page.out += MarkupText(axis);
  page.out += "</text>\n";
  if (values.empty()) {
    const char* attributes = " text-anchor=\"middle\" font-size=\"12\" fill=\"#595959\"";
    page.Text(kLeft + kPlotWidth / 2, top + height / 2 - 8, "No run here has this figure exactly.",
              attributes);
    page.Text(kLeft + kPlotWidth / 2, top + height / 2 + 8,
              "A report keeps only its last digits; a record (--json) keeps the exact figure.", attributes);
  }
  Plot(page, runs, groups, across, scale, series, value, name);
}

// The legend: each group's ink and shape, three to a row (the last place
// saying how many more there are when they do not all fit), then what the
// other shapes mean, in rows of four and five.
constexpr std::size_t kLegendGroups = 9, kGroupsPerRow = 3;
constexpr std::size_t kGroupNameCharacters = 40;
constexpr double kLegendRow = 20;

std::size_t GroupRows(const Groups& groups) {
  std::size_t shown = std::min(groups.members.size(), kLegendGroups);
  return (shown + kGroupsPerRow - 1) / kGroupsPerRow;
}

void Legend(Page& page, const Groups& groups, bool titled, double y) {
  constexpr double kWide = kPlotWidth / 4, kNarrow = kPlotWidth / 5, kThird = kPlotWidth / kGroupsPerRow;
  double r = 4;
  auto at = [](double column, std::size_t k) { return kLeft + static_cast<double>(k) * column; };
  page.out += "<g class=\"legend\" font-size=\"12\">\n";
  const std::size_t count = groups.members.size();
  const bool all = count <= kLegendGroups;
  for (std::size_t g = 0; g < count && g < kLegendGroups; ++g) {
    double x = at(kThird, g % kGroupsPerRow), row_y = y + kLegendRow * static_cast<double>(g / kGroupsPerRow);
    if (!all && g + 1 == kLegendGroups) {
      std::string more = "and " + std::to_string(count - g) + " more groups";
      page.Text(x, row_y, titled ? more + ", named in each point's title" : more, " fill=\"#404040\"");
      break;
    }
    const Style style = StyleOf(g);
    std::string name = GroupText(groups.names[g]);
    page.BeginSeries(style.ink);
    page.Point("group", style.shape, x + 5, row_y - 4, r, false, name, "key");
    page.EndSeries();
    page.Text(x + 15, row_y, CutTo(name, kGroupNameCharacters, "\xe2\x80\xa6"));
  }
  y += kLegendRow * static_cast<double>(GroupRows(groups));
  page.BeginSeries(kAxis);
  page.Point("hollow", Shape::kCircle, at(kWide, 0) + 5, y - 4, r, true, "a run that is not complete", "key");
  page.EndSeries();
  page.Text(at(kWide, 0) + 15, y, "hollow: run not complete");
  page.Format(
      "<rect x=\"%.1f\" y=\"%.1f\" width=\"10\" height=\"12\" fill=\"%s\" stroke=\"%s\" "
      "stroke-width=\"0.5\"/>\n",
      at(kWide, 1), y - 10, kBand, kAxis);
  page.Text(at(kWide, 1) + 15, y, "grey band: run not complete");
  page.Text(at(kWide, 2), y, "a line joins the runs of one group only", " fill=\"#404040\"");
  y += kLegendRow;
  const State marks[] = {State::kFailed, State::kCutShort, State::kStopped, State::kInProgress,
                         State::kDamaged};
  for (std::size_t k = 0; k < 5; ++k) {
    page.Mark(marks[k], at(kNarrow, k) + 5, y - 4, r, StateWord(marks[k]));
    page.Text(at(kNarrow, k) + 15, y, StateWord(marks[k]));
  }
  y += kLegendRow;
  page.SyncMark(at(kWide, 0) + 5, y - 4, r, "--sync");
  page.Text(at(kWide, 0) + 15, y, "--sync: the device, not the cache");
  page.Text(at(kWide, 2), y,
            std::string(kNotRated) + ", a gap: no value (not measured, not rated, from a report)",
            " fill=\"#404040\"");
  page.out += "</g>\n";
}

// Under the figures: the marks, the runs measured with --sync (their
// figures rate the device, not the cache: decades apart from the others),
// then the run numbers and start times, as many as fit.
void RunAxis(Page& page, const std::vector<SvgRun>& runs, double marks_y, double sync_y, double y) {
  Runs across{kLeft, kPlotWidth, runs.size()};
  page.Text(kLeft - 6, marks_y + 4, "marks", " text-anchor=\"end\" font-size=\"11\"");
  page.Text(kLeft - 6, sync_y + 4, "--sync", " text-anchor=\"end\" font-size=\"11\"");
  double r = std::min(5.0, across.Radius() + 1);
  for (std::size_t i = 0; i < runs.size(); ++i) {
    std::string title = Titled(runs) ? RunName(runs[i]) : std::string();
    if (runs[i].state != State::kComplete) page.Mark(runs[i].state, across.X(i), marks_y, r, title);
    if (runs[i].sync) page.SyncMark(across.X(i), sync_y, r, title.empty() ? title : title + ", --sync");
  }
  constexpr double kLabelWidth = 76;
  std::size_t every = static_cast<std::size_t>(std::ceil(kLabelWidth / across.Slot()));
  every = std::max<std::size_t>(every, 1);
  for (std::size_t i = 0; i < runs.size(); i += every) {
    double x = across.X(i);
    page.Line(x, y - 12, x, y - 8, kAxis);
    page.Text(x, y + 2, std::to_string(runs[i].number), " text-anchor=\"middle\" font-size=\"11\"");
    std::string_view start = runs[i].start;
    std::size_t space = start.find(' ');
    page.Text(x, y + 15, start.substr(0, space), " text-anchor=\"middle\" font-size=\"10\" fill=\"#404040\"");
    if (space != std::string_view::npos)
      page.Text(x, y + 27, start.substr(space + 1),
                " text-anchor=\"middle\" font-size=\"10\" fill=\"#404040\"");
  }
  page.Text(kLeft + kPlotWidth / 2, y + 46, "run number and start time",
            " text-anchor=\"middle\" font-size=\"12\"");
}

std::optional<double> Milliseconds(const std::optional<std::uint64_t>& ns) {
  if (!ns) return std::nullopt;
  return static_cast<double>(*ns) / 1e6;
}

// Ten small panels, one per test and phase, on one scale.
void TestPanels(Page& page, const SvgHistory& history, const Groups& groups, double top) {
  const std::vector<SvgRun>& runs = history.runs;
  constexpr double kGap = 14, kHeight = 110, kRowGap = 38;
  constexpr double kPanel = (kPlotWidth - (kTestCount - 1) * kGap) / kTestCount;
  std::vector<double> values;
  for (const SvgRun& r : runs)
    for (int t = 0; t < kTestCount; ++t)
      for (const auto& ns : {r.write_ns[t], r.read_ns[t]})
        if (ns) values.push_back(*Milliseconds(ns));
  Scale probe = MakeScale(values, 0, 1);
  Heading(page, top, "Write and read totals of each test",
          std::string(", milliseconds") + probe.Words() + ", one scale in every panel");
  double y = top + 26;
  for (int t = 0; t < kTestCount; ++t) {
    double x = kLeft + t * (kPanel + kGap);
    page.Text(x, y, "Test " + std::to_string(t + 1), " font-size=\"12\" font-weight=\"bold\"");
    const SvgTest& test = history.tests[t];
    if (test.records != 0)
      page.Text(x, y + 14,
                Grouped(test.records, 0) + " \xc3\x97 " + Grouped(test.size, 0) +
                    (test.size == 1 ? " byte" : " bytes"),
                " font-size=\"11\" fill=\"#404040\"");
  }
  const char* phases[] = {"write", "read"};
  for (int phase = 0; phase < 2; ++phase) {
    double panel_top = y + 26 + phase * (kHeight + kRowGap);
    Scale scale = MakeScale(values, panel_top, kHeight);
    page.Format(
        "<text transform=\"translate(%.1f %.1f) rotate(-90)\" text-anchor=\"middle\" font-size=\"12\">", 18.0,
        panel_top + kHeight / 2);
    page.out += std::string(phases[phase]) + " (ms)</text>\n";
    for (int t = 0; t < kTestCount; ++t) {
      double x = kLeft + t * (kPanel + kGap);
      Runs across{x, kPanel, runs.size()};
      Bands(page, runs, across, panel_top, kHeight);
      ValueAxis(page, scale, x, kPanel, t == 0);
      std::string what = "test " + std::to_string(t + 1) + " " + phases[phase];
      if (phase == 0)
        Plot(
            page, runs, groups, across, scale, kTestSeries,
            [t](const SvgRun& r) { return Milliseconds(r.write_ns[t]); }, what.c_str());
      else
        Plot(
            page, runs, groups, across, scale, kTestSeries,
            [t](const SvgRun& r) { return Milliseconds(r.read_ns[t]); }, what.c_str());
      if (!runs.empty()) {
        // The first and last run's numbers, kept within the panel so
        // that a neighbour's do not run into them.
        double below = panel_top + kHeight + 13;
        page.Text(x, below, std::to_string(runs.front().number), " font-size=\"10\" fill=\"#404040\"");
        if (runs.size() > 1)
          page.Text(x + kPanel, below, std::to_string(runs.back().number),
                    " text-anchor=\"end\" font-size=\"10\" fill=\"#404040\"");
      }
    }
  }
  page.Text(kLeft + kPlotWidth / 2, y + 26 + 2 * kHeight + kRowGap + 30, "run number",
            " text-anchor=\"middle\" font-size=\"12\"");
}

// A figure that is no number has no place on an axis: a gap.
std::optional<double> Finite(std::optional<double> v) { return v && std::isfinite(*v) ? v : std::nullopt; }
std::optional<double> DiskOf(const SvgRun& r) { return Finite(r.disk); }
std::optional<double> CpuOf(const SvgRun& r) { return Finite(r.cpu); }

}  // namespace

std::string HistorySvg(const SvgHistory& history) {
  const std::vector<SvgRun>& runs = history.runs;
  const Groups groups(history);
  // The panels move down by the legend's rows of groups.
  const double down = kLegendRow * static_cast<double>(GroupRows(groups));
  const double height = 1066 + down;
  Page page;
  page.Open(height, "vorla: the runs of " + history.source, kLeft);
  std::size_t marked =
      std::count_if(runs.begin(), runs.end(), [](const SvgRun& r) { return r.state != State::kComplete; });
  std::string summary = std::to_string(runs.size()) + (runs.size() == 1 ? " run" : " runs");
  if (groups.members.size() > 1) summary += " in " + std::to_string(groups.members.size()) + " groups";
  if (!runs.empty() && !runs.front().start.empty() && !runs.back().start.empty())
    summary += ", " + runs.front().start + " to " + runs.back().start;
  if (marked != 0) summary += "; " + std::to_string(marked) + " not complete, marked below the figures";
  else if (!runs.empty()) summary += runs.size() == 1 ? "; complete" : "; all complete";
  std::size_t sync = std::count_if(runs.begin(), runs.end(), [](const SvgRun& r) { return r.sync; });
  if (sync != 0) summary += "; " + std::to_string(sync) + " measured with --sync";
  page.Text(kLeft, 50, summary, " font-size=\"12\" fill=\"#404040\"");
  if (history.left_out != 0)
    page.Text(
        kLeft, 66,
        std::to_string(history.left_out) +
            (history.left_out == 1 ? " run cut short at the form is" : " runs cut short at the form are") +
            " not drawn; --all draws " + (history.left_out == 1 ? "it" : "them"),
        " class=\"left-out\" font-size=\"12\" fill=\"#404040\"");
  Legend(page, groups, Titled(runs), 92);
  FigurePanel(page, runs, groups, 166 + down, 180, kDisk, DiskOf, "Disk figure", "disk figure",
              "times the type 1 reference disk", "\xc3\x97 type 1 disk");
  FigurePanel(page, runs, groups, 388 + down, 180, kCpu, CpuOf, "CPU figure", "CPU figure",
              "times an 8 MHz 80286", "\xc3\x97 8 MHz 80286");
  RunAxis(page, runs, 582 + down, 598 + down, 624 + down);
  TestPanels(page, history, groups, 706 + down);
  page.out += "</svg>\n";
  return page.out;
}

}  // namespace history
