/*
 * Draws a comparison as one SVG page: a summary and a legend, then for each group a heading and a
 * grid of panels, one panel per figure. The groups are laid out first into a body of their own,
 * because the page's height and the summary's verdict counts are known only once they are done;
 * the body is then appended below the legend. Within a panel both sides' values and the ends of
 * the interval share one axis, so that dots, medians and interval can be compared by eye.
 */
#include "history/compare_svg.h"

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <string_view>
#include <vector>

#include "history/characters.h"
#include "history/markup.h"
#include "report/grouped.h"

namespace history {

namespace {

using report::Grouped;

constexpr double kWidth = SvgPage::kWidth;
constexpr double kMargin = 24;
constexpr int kPanelsAcross = 6;
constexpr double kGap = 12;
// What two margins and the five gaps between six panels leave of the page, divided by six.
constexpr double kPanelWidth = (kWidth - 2 * kMargin - (kPanelsAcross - 1) * kGap) / kPanelsAcross;
constexpr double kPlotTop = 22, kPlotHeight = 110;  // within a panel
constexpr double kPanelHeight = kPlotTop + kPlotHeight + 44;
constexpr double kLabelWidth = 40;  // left of the plot, for the axis' values

constexpr const char* kInk = SvgPage::kInk;
constexpr const char* kMuted = "#595959";
constexpr const char* kFrame = "#d4d4d4";
constexpr const char* kBaseInk = "#1f4e99";
constexpr const char* kNewInk = "#a34700";
constexpr const char* kIntervalFill = "#f2c7a5";

constexpr std::size_t kTitledValues = 1000;  // a dot names its value while there are no more

// Figures without a verdict share the muted ink of "~".
const char* VerdictInk(Verdict v) {
  return v == Verdict::kSlower ? "#a31f1f" : v == Verdict::kFaster ? "#1d6b3a" : kMuted;
}

using Page = SvgPage;

// A panel's value axis over the values, with a margin: logarithmic when
// every value is above zero (a change of speed is a ratio: on a log axis
// it is the same distance whatever the value), else linear.
struct Axis {
  bool log = false;
  double low = 0, high = 1, top = 0, height = 1;
  double lowest = 0, highest = 0;  // the values' own
  // SVG's y grows downwards, so low lands at top + height and high at top. On a log axis from 1 to
  // 100 with height 110, the value 10 lies halfway, 55 below the top. Needs low below high, which
  // the margins of AxisOf provide.
  double Y(double v) const {
    double at = log ? std::log10(v) : v, lo = log ? std::log10(low) : low, hi = log ? std::log10(high) : high;
    return top + height - (at - lo) / (hi - lo) * height;
  }
};

Axis AxisOf(const std::vector<double>& values, double top, double height) {
  Axis a;
  a.top = top;
  a.height = height;
  // Without values the axis stays linear from 0 to 1, so that the panel can still draw its line.
  if (values.empty()) return a;
  auto [lo, hi] = std::minmax_element(values.begin(), values.end());
  a.low = *lo;
  a.high = *hi;
  // Kept before the margin widens the range, so that the labels name values and not the ends of
  // the axis.
  a.lowest = a.low;
  a.highest = a.high;
  a.log = a.low > 0;
  if (a.log) {
    // The margin is a factor here, as distances on the axis are ratios: values from 10 to 1000
    // give 100^0.08 * 1.01, about 1.46, and an axis from about 6.8 to 1460. The 1.01 keeps low and
    // high apart when all values are equal.
    double margin = std::pow(a.high / a.low, 0.08) * 1.01;
    a.low /= margin;
    a.high *= margin;
  } else {
    double margin = (a.high - a.low) * 0.08;
    // Equal values leave no range to take a share of: a tenth of their size serves instead, or 1
    // when they are all zero, which gives an axis from -1 to 1.
    if (margin == 0) margin = a.high != 0 ? std::fabs(a.high) * 0.1 : 1;
    a.low -= margin;
    a.high += margin;
  }
  return a;
}

// A set's dots about x, spread a little across so that equal values show
// as many, and its median's line.
void Dots(Page& page, const std::vector<double>& values, double median, bool has_median, const Axis& axis,
          double x, const char* ink, const char* side, const Figure& figure) {
  page.Format("<g class=\"dots %s\" fill=\"%s\" fill-opacity=\"0.7\">\n", side, ink);
  bool titled = values.size() <= kTitledValues;
  for (std::size_t i = 0; i < values.size(); ++i) {
    // As 7 and 11 have no common factor, eleven dots in a row take eleven different offsets from
    // -7.5 to 7.5: the first four get -7.5, 3, -3 and 7.5. The offset depends on the index alone,
    // so the same runs give the same picture.
    double dx = (static_cast<double>((i * 7) % 11) - 5) * 1.5;
    page.Format("<circle class=\"dot\" cx=\"%.1f\" cy=\"%.1f\" r=\"2.2\"", x + dx, axis.Y(values[i]));
    if (titled) {
      std::string title = std::string(side) + " run: " + figure.Amount(values[i]);
      page.out += "><title>" + MarkupText(title) + "</title></circle>\n";
    } else {
      page.out += "/>\n";
    }
  }
  page.out += "</g>\n";
  // Drawn after the dots to lie over them, and reaching 13 to each side, where the dots end before
  // 10.
  if (has_median) {
    double y = axis.Y(median);
    page.Format(
        "<line class=\"median %s\" x1=\"%.1f\" y1=\"%.1f\" x2=\"%.1f\" y2=\"%.1f\" stroke=\"%s\" "
        "stroke-width=\"2\"><title>",
        side, x - 13, y, x + 13, y, kInk);
    page.out += MarkupText(std::string(side) + " median: " + figure.Amount(median));
    page.out += "</title></line>\n";
  }
}

std::string Fixed(double v, int decimals) {
  char b[64];
  std::snprintf(b, sizeof b, "%.*f", decimals, v);
  return b;
}

// A value beside the axis, in three figures or so.
std::string AxisLabel(double v) {
  // The size decides, without the sign: 250 gets no decimals, 12.34 one, 1.234 two and 0.1234
  // three.
  double size = std::fabs(v);
  return Grouped(v, size >= 100 ? 0 : size >= 10 ? 1 : size >= 1 ? 2 : 3);
}

// Draws one figure's panel from its frame inwards. The axis must be made before anything is placed
// in the plot, and from everything the plot will show.
void Panel(Page& page, const FigureComparison& f, double left, double top) {
  page.Format(
      "<g class=\"panel\">\n<rect x=\"%.1f\" y=\"%.1f\" width=\"%.1f\" height=\"%.1f\" fill=\"none\" "
      "stroke=\"%s\"/>\n",
      left, top, kPanelWidth, kPanelHeight, kFrame);
  std::string name = f.figure.Label();
  page.Text(left + 4, top + 14, name, " font-size=\"11\" font-weight=\"bold\"");
  page.Format(
      "<text class=\"verdict\" x=\"%.1f\" y=\"%.1f\" text-anchor=\"end\" font-size=\"11\" "
      "font-weight=\"bold\" fill=\"%s\">",
      left + kPanelWidth - 4, top + 14, VerdictInk(f.verdict));
  // Without a verdict the corner stays empty; the caption below the plot says why.
  page.out += MarkupText(f.Compared() ? VerdictWord(f.verdict) : "") + "</text>\n";

  // A figure with a zero among its values has medians though it has no ratio; with too few runs
  // they were never computed.
  bool medians = f.verdict != Verdict::kTooFew;
  bool interval = f.Compared() && f.shift.bounded;
  // The ratio's interval turned into values of the figure: a base median of 10 ms and ratios from
  // 0.9 to 1.2 give 9 to 12 ms. Used only when the interval is bounded.
  double at_low = f.base_median * f.low, at_high = f.base_median * f.high;
  std::vector<double> values = f.base;
  values.insert(values.end(), f.after.begin(), f.after.end());
  // The interval can reach beyond every dot, so its ends join the values to keep the band inside
  // the plot.
  if (interval) {
    values.push_back(at_low);
    values.push_back(at_high);
  }
  Axis axis = AxisOf(values, top + kPlotTop, kPlotHeight);
  double plot_left = left + kLabelWidth, plot_width = kPanelWidth - kLabelWidth - 4;
  if (!values.empty()) {
    const char* label = " text-anchor=\"end\" font-size=\"9\" fill=\"#404040\"";
    for (double v : {axis.lowest, axis.highest}) page.Text(plot_left - 3, axis.Y(v) + 3, AxisLabel(v), label);
  }
  page.Format("<line x1=\"%.1f\" y1=\"%.1f\" x2=\"%.1f\" y2=\"%.1f\" stroke=\"%s\"/>\n", plot_left, axis.top,
              plot_left, axis.top + axis.height, kMuted);
  double base_x = plot_left + plot_width * 0.28, new_x = plot_left + plot_width * 0.68;
  if (interval) {
    // Where the ratio's interval puts the new median, beside its dots.
    double y1 = axis.Y(at_high), y2 = axis.Y(at_low);
    // The higher value has the smaller y, so y1 is the top edge. The band starts 17 right of the
    // dots' centre, clear of the median's line, and is at least 1 high so that a very narrow
    // interval can still be seen.
    page.Format(
        "<rect class=\"interval\" x=\"%.1f\" y=\"%.1f\" width=\"8\" height=\"%.1f\" fill=\"%s\" "
        "stroke=\"%s\" stroke-width=\"0.75\"><title>",
        new_x + 17, y1, std::max(1.0, y2 - y1), kIntervalFill, kNewInk);
    // The escaped bytes are the multiplication sign in UTF-8; the space after them also ends the
    // escape, which would take in a hex digit.
    page.out +=
        MarkupText("95% interval: base median \xc3\x97 " + Fixed(f.low, 3) + " to " + Fixed(f.high, 3));
    page.out += "</title></rect>\n";
  }
  Dots(page, f.base, f.base_median, medians, axis, base_x, kBaseInk, "base", f.figure);
  Dots(page, f.after, f.after_median, medians, axis, new_x, kNewInk, "new", f.figure);
  double below = top + kPlotTop + kPlotHeight + 14;
  const char* small = " font-size=\"9\" fill=\"#404040\"";
  page.Text(base_x, below, "base " + std::to_string(f.base.size()),
            " text-anchor=\"middle\" font-size=\"9\"");
  page.Text(new_x, below, "new " + std::to_string(f.after.size()), " text-anchor=\"middle\" font-size=\"9\"");
  std::string caption, more;
  if (f.verdict == Verdict::kTooFew) caption = VerdictWord(f.verdict);
  else if (f.verdict == Verdict::kNoRatio) caption = "no ratio: a value of 0";
  else {
    caption = "ratio " + Fixed(f.ratio, 3);
    // An unbounded interval is left out here as its band is in the plot, while the ratio and the
    // p-value still stand.
    if (f.shift.bounded) caption += " (" + Fixed(f.low, 3) + "-" + Fixed(f.high, 3) + ")";
    // Four decimals would show 0.00003 as 0.0000, so smaller values are given as a bound.
    more = "p " + (f.p_holm >= 0.0001 ? Fixed(f.p_holm, 4) : std::string("<0.0001")) + " (Holm)";
  }
  page.Text(left + 4, below + 13, caption, small);
  if (!more.empty()) page.Text(left + 4, below + 24, more, small);
  page.out += "</g>\n";
}

}  // namespace

std::string ComparisonSvg(const Comparison& comparison, const ComparedInputs& inputs) {
  Page body;
  // Leaves the space above for the title, the summary and the legend, whose last baseline is at
  // 92.
  double y = 118;
  std::size_t verdicts[3] = {};
  for (const GroupComparison& g : comparison.groups) {
    const std::string& heading = g.name;
    // Empty for a compared group, which then states its run counts; any other group gets the
    // reason in their place and has no panels.
    std::string state = NotComparedText(g);
    if (state.empty())
      state = std::to_string(g.base_runs) + " and " + std::to_string(g.after_runs) + " complete runs";
    body.Format("<text class=\"group\" x=\"%.1f\" y=\"%.1f\" font-size=\"14\"><tspan font-weight=\"bold\">",
                kMargin, y);
    // Cut first and escaped after, so that the cut cannot fall within an escape.
    body.out += MarkupText(CutTo(heading, SvgPage::kTitleCharacters, "...")) + "</tspan>";
    body.out += MarkupText(": " + state) + "</text>\n";
    y += 12;
    for (std::size_t i = 0; i < g.figures.size(); ++i) {
      const FigureComparison& f = g.figures[i];
      // Filled row by row: the eighth figure, i = 7, goes to column 1 of row 1.
      auto column = static_cast<double>(i % kPanelsAcross), row = static_cast<double>(i / kPanelsAcross);
      Panel(body, f, kMargin + column * (kPanelWidth + kGap), y + row * (kPanelHeight + kGap));
      // Only figures with a verdict are counted, so the summary's three numbers can add up to
      // fewer than the panels.
      if (f.verdict == Verdict::kSlower) ++verdicts[0];
      else if (f.verdict == Verdict::kFaster) ++verdicts[1];
      else if (f.verdict == Verdict::kSame) ++verdicts[2];
    }
    // Rounded up: 15 figures take (15 + 5) / 6 = 3 rows. A group without figures takes none, and
    // the next heading follows closely.
    std::size_t rows = (g.figures.size() + kPanelsAcross - 1) / kPanelsAcross;
    y += static_cast<double>(rows) * (kPanelHeight + kGap) + 22;
  }
  double height = y + 10;

  Page page;
  std::string title = "vorla: " + inputs.after + " against " + inputs.base;
  page.Open(height, title, kMargin);
  std::string summary = std::to_string(verdicts[0]) + " slower, " + std::to_string(verdicts[1]) +
                        " faster, " + std::to_string(verdicts[2]) + " ~; base " +
                        std::to_string(inputs.base_runs) + " runs, new " + std::to_string(inputs.after_runs) +
                        " runs";
  page.Text(kMargin, 50, summary, " font-size=\"12\" fill=\"#404040\"");
  // The legend: the two sets' dots, the medians, the interval.
  double ly = 74;
  page.Format("<circle cx=\"%.1f\" cy=\"%.1f\" r=\"4\" fill=\"%s\"/>\n", kMargin + 5, ly - 4, kBaseInk);
  page.Text(kMargin + 14, ly, "base runs", " font-size=\"12\"");
  page.Format("<circle cx=\"%.1f\" cy=\"%.1f\" r=\"4\" fill=\"%s\"/>\n", kMargin + 105, ly - 4, kNewInk);
  page.Text(kMargin + 114, ly, "new runs", " font-size=\"12\"");
  page.Format("<line x1=\"%.1f\" y1=\"%.1f\" x2=\"%.1f\" y2=\"%.1f\" stroke=\"%s\" stroke-width=\"2\"/>\n",
              kMargin + 200, ly - 4, kMargin + 222, ly - 4, kInk);
  page.Text(kMargin + 228, ly, "median", " font-size=\"12\"");
  page.Format(
      "<rect x=\"%.1f\" y=\"%.1f\" width=\"8\" height=\"12\" fill=\"%s\" stroke=\"%s\" "
      "stroke-width=\"0.75\"/>\n",
      kMargin + 300, ly - 10, kIntervalFill, kNewInk);
  page.Text(kMargin + 314, ly,
            "95% interval of the ratio, as the new median it allows (Hodges-Lehmann, from the ranks)",
            " font-size=\"12\"");
  // The count covers the p-values of all groups together, as the correction does, and not those of
  // one group.
  page.Text(kMargin, ly + 18,
            "Verdicts: Mann-Whitney U, two-sided, Holm over " + std::to_string(comparison.tests) +
                " comparisons, at 0.05; ~ is no change beyond the noise.",
            " font-size=\"12\" fill=\"#404040\"");
  page.out += body.out;
  page.out += "</svg>\n";
  return page.out;
}

}  // namespace history
