// Runs of two hosts and two modes, from reports and records, through the
// table, the CSV and the picture: a report's figures are its fields'
// characters and rank or sum up nothing, medians and series are of one
// group of comparable runs each, a run that never left the form is
// counted rather than listed, and no byte of a damaged input reaches the
// CSV as anything but well-formed UTF-8.
#include <gtest/gtest.h>
#include <libxml/xmlstring.h>

#include <algorithm>
#include <ctime>
#include <map>
#include <set>
#include <string>
#include <vector>

#include "history/history.h"
#include "os/sysinfo.h"
#include "report/record.h"
#include "tests/support/csv_reader.h"
#include "tests/support/sample_report.h"
#include "tests/support/sample_run.h"
#include "tests/support/svg_document.h"
#include "tests/support/test_backend.h"

namespace {

using Record = std::map<std::string, std::string>;
using vtest::Head;

const std::string kCut = "Run cut short: interrupted (SIGINT)\r\n";
const std::string kMode = "Mode: synchronous writes, cold reads\r\n";

std::string Replace(std::string s, const std::string& from, const std::string& to) {
  std::size_t at = s.find(from);
  if (at != std::string::npos) s.replace(at, from.size(), to);
  return s;
}

// The report of a run typed in: "3/5/91 9:04:07", CPU field 4.00, disk
// field 2.210.
const std::string& Report() {
  static const std::string report = vtest::WrittenReport({"PC 1", "", "", "", "", "", ""}, 1);
  return report;
}

// A record: a host's run in a mode, on a disk (its model, or none: its file
// system then tells it), with its exact figures.
report::RunRecord Ran(const char* host, int minute, bool sync, const char* model, double cpu, double disk) {
  report::RunRecord r = vtest::SampleRun();
  r.start = "2026-12-22T18:" + std::string(minute < 10 ? "0" : "") + std::to_string(minute) + ":00+01:00";
  r.host.name = host;
  r.sync = sync;
  r.drive_letter = 'C';
  if (model) r.drive.disks[0].model = model;
  else r.drive.disks.clear();
  r.cpu_figure = cpu;
  r.disk_figure = disk;
  return r;
}

std::string Lines(std::initializer_list<report::RunRecord> runs) {
  std::string s;
  for (const report::RunRecord& r : runs) s += report::RecordJson(r) + "\n";
  return s;
}

// The report's run as its record has it: the same start, in local time.
report::RunRecord RecordOfTheReport() {
  report::RunRecord r = Ran("gamma", 0, false, "WDC Blue", 4321.5, 2.2098);
  r.start_seconds = vtest::LocalSeconds(1991, 3, 5, 9, 4, 7);
  r.start = os::IsoLocalTime(r.start_seconds);
  return r;
}

// A --sync run on a file system in memory: no device measured.
report::RunRecord InMemory(int minute) {
  report::RunRecord r = Ran("alpha", minute, true, nullptr, 4400, 5000);
  r.drive.fs = r.drive.device = "tmpfs";
  r.drive.in_memory = true;
  return r;
}

// The record of a run cut short by SIGINT during the processor loop.
report::RunRecord CutShortRecord() {
  report::RunRecord r = Ran("beta", 30, false, nullptr, 0, 0);
  r.status = report::RunStatus::kCutShort;
  r.exit = 130;
  r.cpu_measured = false;
  r.cpu_figure.reset();
  r.cpu_shown.clear();
  r.disk_measured = false;
  r.disk_figure.reset();
  r.disk_shown.clear();
  for (report::TestRecord& t : r.tests) t.write_measured = t.read_measured = false;
  return r;
}

constexpr char kAlphaCached[] = "alpha, cached, WDC Blue";
constexpr char kAlphaSync[] = "alpha, sync, WDC Blue";
constexpr char kBetaCached[] = "beta, cached, ext4 on /dev/sda1";
constexpr char kGammaCached[] = "gamma, cached, WDC Blue";
constexpr char kAlphaInMemory[] = "alpha, sync, tmpfs, in memory";

// Each input, and what the CSV says of each of its runs (a value not
// named is not looked at).
struct Fixture {
  const char* what;
  std::string file;
  std::string bytes;
  std::vector<Record> rows;
  std::string named = "";     // the input's name in the CSV, when it is not the file's
  bool recorded_too = false;  // its run is given by its record too: it may be listed from that alone
};

const std::vector<Fixture>& Fixtures() {
  const std::string report_group = ", drive C, ";
  static const std::vector<Fixture> fixtures = {
      {"a cached report",
       "cached.log",
       Report(),
       {{{"origin", "report"},
         {"status", "complete"},
         {"cpu", ""},
         {"cpu_shown", "4.00"},
         {"disk", ""},
         {"disk_shown", "2.210"},
         {"group", "reports of cached.log" + report_group + "cached"}}},
       "",
       true},
      {"a sync report",
       "sync.log",
       Replace(Report(), "9:04:07", "9:05:07") + kMode,
       {{{"disk", ""}, {"disk_shown", "2.210"}, {"group", "reports of sync.log" + report_group + "sync"}}}},
      {"a sync report of a drive in memory",
       "memory.log",
       Replace(Report(), "9:04:07", "9:06:07") + Replace(kMode, "\r\n", "; ") +
           "the drive is in memory: not a device figure\r\n",
       {{{"mode", "sync"},
         {"in_memory", "true"},
         {"group", "reports of memory.log" + report_group + "sync, in memory"}}}},
      {"a report cut short at the form",
       "form.log",
       Head(Report(), 5) + kCut,
       {{{"status", "cut short"}, {"detail", "interrupted (SIGINT)"}, {"cpu_shown", ""}, {"drive", ""}}}},
      // Named in another encoding than UTF-8, its operating system's bytes
      // no text: the line is damaged, and the name said as UTF-8.
      {"a damaged report with bytes that are not text",
       "damaged-\xe9.log",
       Replace(Report(), "OS/2 1.30", "OS/2 \xff\x9b\x01\x80"),
       {{{"status", "damaged"}, {"fault_line", "5"}}},
       "damaged-\xef\xbf\xbd.log"},
      {"records of two hosts and two modes",
       "runs.json",
       Lines({Ran("alpha", 1, false, "WDC Blue", 4000, 100), Ran("beta", 2, false, nullptr, 9000, 50),
              Ran("alpha", 3, true, "WDC Blue", 4100, 1), Ran("alpha", 4, false, "WDC Blue", 5000, 200),
              Ran("alpha", 5, true, "WDC Blue", 4200, 2), Ran("beta", 6, false, nullptr, 9100, 60),
              Ran("alpha", 7, false, "WDC Blue", 6000, 400), Ran("alpha", 8, true, "WDC Blue", 4300, 3),
              CutShortRecord(), InMemory(31)}),
       {{{"origin", "record"},
         {"cpu", "4000"},
         {"cpu_shown", "4.00"},
         {"disk", "100"},
         {"group", kAlphaCached}},
        {{"group", kBetaCached}},
        {{"mode", "sync"}, {"disk", "1"}, {"group", kAlphaSync}},
        {},
        {},
        {},
        {},
        {},
        {{"status", "cut short"}, {"cpu", ""}, {"detail", "interrupted (SIGINT)"}, {"group", kBetaCached}},
        {{"in_memory", "true"}, {"disk", "5000"}, {"group", kAlphaInMemory}}}},
      {"the record of a report's run", "gamma.json", Lines({RecordOfTheReport()}), {{{"cpu", "4321.5"}}}},
  };
  return fixtures;
}

// The inputs written into the directory, as --history names them.
std::vector<const char*> WriteInputs(const vtest::TempDir& dir) {
  std::vector<const char*> paths;
  for (const Fixture& f : Fixtures()) {
    dir.write(f.file, f.bytes);
    paths.push_back(f.file.c_str());
  }
  return paths;
}

std::string Table(bool all) {
  vtest::TempDir dir;
  std::FILE* out = std::tmpfile();
  std::FILE* err = std::tmpfile();
  {
    vtest::SystemServices services;
    EXPECT_EQ(
        history::PrintHistory({{WriteInputs(dir), "VORLA.LOG"}, false, true, 160, false, all}, out, err), 0);
  }
  EXPECT_EQ(vtest::ReadAndClose(err), "");
  return vtest::ReadAndClose(out);
}

std::vector<std::string> LinesOf(const std::string& text) {
  std::vector<std::string> lines;
  for (std::size_t at = 0, nl; (nl = text.find('\n', at)) != std::string::npos; at = nl + 1)
    lines.push_back(text.substr(at, nl - at));
  return lines;
}

bool Has(const std::vector<std::string>& lines, const std::string& line) {
  return std::find(lines.begin(), lines.end(), line) != lines.end();
}

TEST(HistoryGroups, TheTableShowsAReportsFieldsAsFieldsAndSumsUpEachGroup) {
  std::string table = Table(false);
  std::vector<std::string> lines = LinesOf(table);
  std::size_t reports = 0;
  for (const std::string& l : lines) {
    if (l.find("3/5/91") == std::string::npos) continue;
    ++reports;
    EXPECT_NE(l.find(" [4.00] "), std::string::npos) << l;
    EXPECT_EQ(l.find("\xe2\x96"), std::string::npos) << "a field draws no bar\n" << l;
  }
  // The report whose record is given too may be listed from the record.
  EXPECT_GE(reports, 2u) << table;
  EXPECT_LE(reports, 4u) << "the cut short at the form left out\n" << table;
  for (const std::string& want : {
           std::string("[4.00] a report's field as shown: whole milliseconds, the digits that fit"),
           std::string(kAlphaCached) +
               ": 3 runs: CPU median 5,000.00 (IQR 1,000.00), disk median 200.00 (IQR "
               "150.00)",
           std::string(kAlphaSync) +
               ": 3 runs: CPU median 4,200.00 (IQR 100.00), disk median 2.00 (IQR 1.00)",
           std::string("3 groups of fewer than 3 runs are not summarised (4 runs)"),
           std::string("~ --sync, but the drive is in memory: not a device figure"),
           std::string("1 run cut short at the form is not listed; --all lists it"),
       })
    EXPECT_TRUE(Has(lines, want)) << want << "\n" << table;
  EXPECT_NE(table.find("\n      interrupted (SIGINT)\n"), std::string::npos) << "the record's cut short\n"
                                                                             << table;

  std::string all = Table(true);
  EXPECT_EQ(all.find("not listed"), std::string::npos) << all;
  EXPECT_EQ(LinesOf(all).size(), lines.size() + 1) << "its row in place of the line\n" << all;
}

TEST(HistoryGroups, TheCsvHasEveryRunEachColumnOfOneMeaningInWellFormedUtf8) {
  vtest::TempDir dir;
  std::FILE* out = std::tmpfile();
  {
    vtest::SystemServices services;
    EXPECT_EQ(
        history::PrintHistory({{WriteInputs(dir), "VORLA.LOG"}, true, false, 80, false, false}, out, stderr),
        0);
  }
  std::string csv = vtest::ReadAndClose(out);
  EXPECT_EQ(xmlCheckUTF8(reinterpret_cast<const xmlChar*>(csv.c_str())), 1) << csv;
  auto rows = vtest::ParseCsv(csv);
  ASSERT_FALSE(rows.empty());
  std::map<std::string, std::vector<Record>> by_input;
  for (std::size_t i = 1; i < rows.size(); ++i) {
    Record r;
    for (std::size_t c = 0; c < rows[0].size() && c < rows[i].size(); ++c) r[rows[0][c]] = rows[i][c];
    by_input[r["input"]].push_back(r);
  }
  for (const Fixture& f : Fixtures()) {
    const std::vector<Record>& got = by_input[f.named.empty() ? f.file : f.named];
    if (f.recorded_too && got.empty()) continue;
    ASSERT_EQ(got.size(), f.rows.size()) << f.what;
    for (std::size_t i = 0; i < got.size(); ++i)
      for (const auto& [column, value] : f.rows[i]) {
        ASSERT_EQ(got[i].count(column), 1u) << column;
        EXPECT_EQ(got[i].at(column), value) << f.what << ", run " << i + 1 << ": " << column;
      }
  }
}

TEST(HistoryGroups, ThePictureDrawsASeriesPerGroupAndNoReportsFigure) {
  for (bool all : {false, true}) {
    vtest::TempDir dir;
    std::vector<const char*> inputs = WriteInputs(dir);
    {
      vtest::SystemServices services;
      ASSERT_EQ(history::DrawHistory({inputs, "VORLA.LOG"}, "runs.svg", all, stderr), 0);
    }
    vtest::Parsed doc(dir.read("runs.svg"));
    ASSERT_TRUE(doc.ok());
    EXPECT_EQ(doc.Count("//s:text[@class='left-out']"), all ? 0 : 1);
    // The exact figures of the records alone; each group's points in a
    // series of their own, whose line joins no other group's.
    EXPECT_EQ(doc.Count("//*[@class='point disk']"), 10);
    std::set<std::string> groups;
    int series = 0;
    for (int k = 1; k <= doc.Count("//s:g[@class='series'][*[@class='point disk']]"); ++k, ++series) {
      std::string at = "(//s:g[@class='series'][*[@class='point disk']])[" + std::to_string(k) + "]";
      std::set<std::string> named;
      for (const std::string& title : doc.Texts(at + "/*[@class='point disk']/s:title"))
        named.insert(title.substr(title.find("), ") + 3, title.find(": disk") - title.find("), ") - 3));
      EXPECT_EQ(named.size(), 1u) << k;
      groups.insert(named.begin(), named.end());
      // One line, through its points alone.
      std::vector<std::string> line = doc.Texts(at + "/s:path[not(@class)]/@d");
      ASSERT_EQ(line.size(), 1u) << k;
      EXPECT_EQ(std::count_if(line[0].begin(), line[0].end(), [](char c) { return c == 'M' || c == 'L'; }),
                doc.Count(at + "/*[@class='point disk']"))
          << line[0];
    }
    EXPECT_EQ(groups,
              (std::set<std::string>{kAlphaCached, kAlphaSync, kBetaCached, kGammaCached, kAlphaInMemory}));
    // The legend names the groups: four of reports
    // (five with the run cut short at the form) and five of records, all
    // nine, or eight and how many more.
    std::vector<std::string> legend = doc.Texts("//*[@class='key group']/s:title");
    ASSERT_EQ(legend.size(), all ? 8u : 9u);
    EXPECT_EQ(std::set<std::string>(legend.begin(), legend.end()).size(), legend.size());
    EXPECT_EQ(doc.Count("//s:text[starts-with(., 'and 2 more groups')]"), all ? 1 : 0);
  }
}

}  // namespace
