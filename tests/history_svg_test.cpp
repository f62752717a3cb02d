// The history's picture: a document an XML parser takes whole, holding a
// point for every run that has the value and nothing that reaches outside.
#include <gtest/gtest.h>

#include <cmath>
#include <cstdlib>
#include <fstream>
#include <string>
#include <vector>

#include "history/compare_svg.h"
#include "history/svg.h"
#include "tests/support/svg_document.h"

namespace {

using history::State;
using history::SvgRun;

using vtest::Parsed;

SvgRun MakeRun(std::uint32_t number, State state, std::optional<double> cpu, std::optional<double> disk) {
  SvgRun r;
  r.number = number;
  r.start = "2026-12-" + std::to_string(10 + number) + " 04:3" + std::to_string(number % 10);
  r.state = state;
  r.cpu = cpu;
  r.disk = disk;
  for (int t = 0; t < history::kTestCount; ++t) {
    r.write_ns[t] = 1'500'000ull * (t + 1) * number;
    r.read_ns[t] = 700'000ull * (t + 1) + number;
  }
  return r;
}

// Five runs, as a history from a shared machine has them: figures decades
// apart, a failed run without a disk figure, one cut short in its tests.
history::SvgHistory Sample() {
  history::SvgHistory h;
  h.source = "VORLA.LOG";
  for (int t = 0; t < history::kTestCount; ++t) h.tests[t] = {1u << (2 * t), 1000u};
  h.runs = {MakeRun(1, State::kComplete, 8145.70, 39140.63), MakeRun(2, State::kFailed, 8013.2, std::nullopt),
            MakeRun(3, State::kComplete, 34837.1, 146642.0),
            MakeRun(4, State::kCutShort, 9000.0, std::nullopt), MakeRun(5, State::kComplete, 0.52, 2.21)};
  h.runs[4].sync = true;
  h.runs[3].read_ns[2] = std::nullopt;
  h.runs[3].read_ns[4] = std::nullopt;
  return h;
}

constexpr char kNoScript[] = "//*[local-name()='script' or local-name()='foreignObject']";
// Any reference out of the document: a link, a style sheet, an image, a
// font, a url() that is not a fragment of its own.
constexpr char kOutside[] =
    "//@*[(local-name()='href' and not(starts-with(., '#'))) or contains(., 'url(') or contains(., "
    "'@import')]"
    " | //*[local-name()='image' or local-name()='style' or local-name()='a']"
    " | //@*[starts-with(local-name(), 'on')]";

TEST(HistorySvg, IsOneWellFormedDocumentWithAPointPerRunInEachSeries) {
  history::SvgHistory h = Sample();
  std::string svg = history::HistorySvg(h);
  if (const char* keep = std::getenv("VORLA_SVG_SAMPLE")) std::ofstream(keep) << svg;
  Parsed doc(svg);
  ASSERT_TRUE(doc.ok()) << svg;
  EXPECT_EQ(doc.Count("/s:svg[@width and @height and @viewBox]"), 1) << "a natural size to show it at";
  EXPECT_EQ(doc.Count(kNoScript), 0);
  EXPECT_EQ(doc.Count(kOutside), 0);
  // The legend shows one of each series' points; the rest are the runs'.
  EXPECT_EQ(doc.Count("//*[@class='point cpu']"), 5);
  EXPECT_EQ(doc.Count("//*[@class='point disk']/s:title[starts-with(., 'run ')]"), 3)
      << "the two without one are gaps";
  EXPECT_EQ(doc.Count("//*[@class='point test']"), 5 * 10 - 2);
  // The runs that are not complete are marked by shape, each once under
  // the figures (the legend shows each shape once more).
  EXPECT_EQ(doc.Count("//s:g[@class='mark']/s:title[starts-with(., 'run 2 ') and contains(., 'failed')]"), 1);
  EXPECT_EQ(doc.Count("//s:g[@class='mark']/s:title[starts-with(., 'run 4 ') and contains(., 'cut short')]"),
            1);
  EXPECT_EQ(doc.Count("//s:g[@class='mark']"), 2 + 5);
  EXPECT_EQ(doc.Count("//*[@class='sync']/s:title[starts-with(., 'run 5 ')]"), 1) << "the mode, once per run";
  EXPECT_EQ(doc.Count("//*[@class='sync']"), 1 + 1);
  // Figures spanning decades are on a log scale that says so, with the
  // exact value on each point.
  EXPECT_EQ(doc.Count("//s:text[contains(., 'log scale')]"), 3);
  EXPECT_EQ(doc.Count("//*[@class='point disk']/s:title[contains(., 'disk figure 146,642.00')]"), 1);
  EXPECT_EQ(doc.Count("//s:text[. = '1,000,000']"), 1) << "a labelled decade";
  EXPECT_EQ(doc.Count("//*[@class='point test']/s:title[contains(., 'test 3 write 13.500 ms')]"), 1);
}

TEST(HistorySvg, TextFromTheFilesIsEscapedAndAnEmptyHistoryIsStillADocument) {
  history::SvgHistory h;
  h.source = "a<b>&\"c\x01\xff\xe2\x82.log";  // markup, a control byte, bytes that are not UTF-8
  {
    Parsed doc(history::HistorySvg(h));
    ASSERT_TRUE(doc.ok()) << history::HistorySvg(h);
    EXPECT_EQ(doc.Count("//*[starts-with(@class, 'point')]"), 0);
    EXPECT_EQ(doc.Count("//s:title[contains(., 'a<b>&\"c')]"), 1);
  }
  h.source = std::string(200, 'x') + "\xc3\xa9";  // too long for the page: cut there, whole in the title
  {
    Parsed doc(history::HistorySvg(h));
    ASSERT_TRUE(doc.ok());
    EXPECT_EQ(doc.Count("/s:svg/s:title[contains(., 'x\xc3\xa9')]"), 1);
    EXPECT_EQ(doc.Count("//s:text[starts-with(., 'vorla: the runs of xxx') and string-length(.) = 78]"), 1);
  }
  SvgRun r = MakeRun(7, State::kInProgress, std::nullopt, std::nullopt);
  r.start = "25.12.2026 <04:36>";
  h.runs = {r};
  Parsed doc(history::HistorySvg(h));
  ASSERT_TRUE(doc.ok()) << history::HistorySvg(h);
  EXPECT_EQ(doc.Count("//s:g[@class='mark']/s:title[contains(., '<04:36>') and contains(., 'in progress')]"),
            1);
}

// So many runs that no one point can be pointed at: each still has its
// point and its mark, without the words.
TEST(HistorySvg, ManyRunsKeepAPointEachWithoutTheirTitles) {
  history::SvgHistory h;
  for (std::uint32_t n = 1; n <= 1500; ++n)
    h.runs.push_back(MakeRun(n, n % 3 == 0 ? State::kFailed : State::kComplete, 100.0 + n, 2.5));
  Parsed doc(history::HistorySvg(h));
  ASSERT_TRUE(doc.ok());
  EXPECT_EQ(doc.Count("//*[@class='point cpu']"), 1500);
  EXPECT_EQ(doc.Count("//*[@class='point disk']"), 1500);
  EXPECT_EQ(doc.Count("//*[@class='point test']"), 1500 * 10);
  EXPECT_EQ(doc.Count("//*[@class='point cpu' and s:title]"), 0);
  EXPECT_EQ(doc.Count("//s:g[@class='mark']"), 500 + 5);
}

// Each value axis says its scale: log over decades, with a zero (a time
// under a millisecond in a report) on the axis line when the rest span two
// decades or more, else linear from zero. A value that is no number is a
// gap and leaves the scale whole.
TEST(HistorySvg, EachAxisSaysItsScaleAndNoNumberIsAGap) {
  const struct {
    std::vector<double> cpu;
    std::string words;  // after the heading's unit
  } cases[] = {
      {{2.21, 146642.0, 8145.7}, "times an 8 MHz 80286 (log scale)"},
      {{0.0, 0.52, 8145.7}, "times an 8 MHz 80286 (log scale, 0 on the axis)"},
      {{0.0, 8145.7, 9000.0}, "times an 8 MHz 80286"},
  };
  for (const auto& c : cases) {
    history::SvgHistory h = Sample();
    h.runs.resize(c.cpu.size());
    for (std::size_t i = 0; i < c.cpu.size(); ++i) h.runs[i].cpu = c.cpu[i];
    h.runs[0].disk = std::nan("");
    Parsed doc(history::HistorySvg(h));
    ASSERT_TRUE(doc.ok());
    EXPECT_EQ(doc.Count("//s:text[s:tspan = 'CPU figure' and substring-after(., 'CPU figure, ') = '" +
                        c.words + "']"),
              1)
        << c.words;
    EXPECT_EQ(doc.Count("//*[@class='point cpu']"), 3);
    EXPECT_EQ(doc.Count("//*[@class='point disk']"), 1);
    EXPECT_EQ(doc.Count("//*[contains(@d, 'nan') or contains(@cy, 'nan') or contains(@y, 'nan')]"), 0);
  }
}

// A comparison's picture: each figure's two sets as dots, a median each,
// the interval where there is a ratio; a group on one side only named.
TEST(CompareSvg, IsOneDocumentWithEachSetsDotsMediansAndIntervals) {
  using history::Figure;
  history::Comparison c;
  history::GroupComparison g;
  g.name = "alpha <&>, cached, ext4";
  g.base_runs = g.after_runs = 6;
  history::FigureComparison slower;
  slower.figure = {Figure::Kind::kTime, 0, 0};
  slower.base = {4.1, 4.0, 4.2, 4.0, 3.9, 4.1};
  slower.after = {4.5, 4.4, 4.6, 4.4, 4.5, 4.3};
  slower.base_median = 4.05;
  slower.after_median = 4.45;
  slower.ratio = slower.after_median / slower.base_median;
  slower.shift.bounded = true;
  slower.low = 1.05;
  slower.high = 1.15;
  slower.verdict = history::Verdict::kSlower;
  history::FigureComparison few;
  few.figure = {Figure::Kind::kDisk};
  few.base = {1, 2, 3};
  few.after = {1, 2, 3, 4, 5, 6};
  few.verdict = history::Verdict::kTooFew;
  g.figures = {slower, few};
  history::GroupComparison beta;
  beta.name = "beta, sync, xfs";
  beta.base_runs = 7;
  c.groups = {g, beta};
  c.tests = 1;
  std::string svg = history::ComparisonSvg(c, {"before.json", "after \x01.json", 13, 6});
  if (const char* keep = std::getenv("VORLA_COMPARE_SVG_SAMPLE")) std::ofstream(keep) << svg;
  Parsed doc(svg);
  ASSERT_TRUE(doc.ok()) << svg;
  EXPECT_EQ(doc.Count("/s:svg[@width and @height and @viewBox]"), 1);
  EXPECT_EQ(doc.Count(kNoScript), 0);
  EXPECT_EQ(doc.Count(kOutside), 0);
  EXPECT_EQ(doc.Count("//s:g[@class='panel']"), 2);
  EXPECT_EQ(doc.Count("//s:g[@class='dots base']/s:circle"), 6 + 3);
  EXPECT_EQ(doc.Count("//s:g[@class='dots new']/s:circle"), 6 + 6);
  EXPECT_EQ(doc.Count("//s:g[@class='dots new']/s:circle/s:title[. = 'new run: 4.500 ms']"), 2);
  EXPECT_EQ(doc.Count("//*[starts-with(@class, 'median')]"), 2) << "a figure with too few runs has none";
  EXPECT_EQ(doc.Count("//*[@class='interval']/s:title[contains(., '1.050 to 1.150')]"), 1);
  EXPECT_EQ(doc.Count("//s:text[@class='verdict' and . = 'slower']"), 1);
  EXPECT_EQ(doc.Count("//s:text[@class='group' and contains(., 'alpha <&>')]"), 1);
  EXPECT_EQ(doc.Count("//s:text[@class='group' and contains(., 'only in the base')]"), 1);
  EXPECT_EQ(doc.Count("//*[contains(@cy, 'nan') or contains(@y, 'nan') or contains(@y1, 'inf')]"), 0);
}

}  // namespace
