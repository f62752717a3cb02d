// The metrics file as the fleet reads it: a real Prometheus node exporter,
// with only its textfile collector, scrapes what a run of the built program
// wrote. Skipped where the exporter is not installed.
#include <gtest/gtest.h>
#include <unistd.h>

#include <algorithm>
#include <ctime>
#include <filesystem>
#include <map>
#include <nlohmann/json.hpp>
#include <sstream>
#include <string>
#include <vector>

#include "tests/support/loopback_service.h"
#include "tests/support/pty_run.h"
#include "tests/support/test_backend.h"

namespace {

constexpr char kExporter[] = "/usr/bin/prometheus-node-exporter";
// In milliseconds, for each single wait; a whole session gets twice this, 120000.
constexpr int kWait = 60000;

using Json = nlohmann::json;

// The node exporter on 127.0.0.1 with only its textfile collector, reading
// `dir`; stopped at the end.
class Exporter {
 public:
  // The command line is built by a function because the port is handed in by the service. The log
  // goes beside the scraped directory, not into it, since the test expects that directory to hold
  // nothing but the metrics file.
  explicit Exporter(const std::string& dir)
      : service_(
            [&](int port) {
              return std::vector<std::string>{kExporter,
                                              "--web.listen-address=127.0.0.1:" + std::to_string(port),
                                              "--collector.disable-defaults",
                                              "--collector.textfile",
                                              "--collector.textfile.directory=" + dir,
                                              "--log.level=error"};
            },
            dir + "/../exporter.log") {}
  bool up() const { return service_.up(); }
  // The body of GET /metrics, "" when the answer is not 200.
  std::string Scrape() const { return service_.Get("/metrics"); }

 private:
  vtest::LoopbackService service_;
};

// One sample of the exposition text: name, labels, value.
struct Sample {
  std::string name;
  std::map<std::string, std::string> labels;
  double value = 0;
};

// The exporter writes plain label values (no escapes in ours but spaces).
std::vector<Sample> Samples(const std::string& text) {
  std::vector<Sample> samples;
  std::istringstream in(text);
  for (std::string line; std::getline(in, line);) {
    if (line.empty() || line[0] == '#') continue;
    Sample s;
    // The value follows the last space, as a label value may itself hold spaces: in
    // vorla_run_status{status="cut short"} 0 the first space is inside the quotes. Without labels,
    // brace is npos, the largest value, so the name ends at the space.
    std::size_t brace = line.find('{'), space = line.rfind(' ');
    std::size_t end_name = std::min(brace, space);
    s.name = line.substr(0, end_name);
    if (brace != std::string::npos && brace < space) {
      std::size_t at = brace + 1;
      // Each turn takes one name="value" pair and leaves the position after its closing quote and
      // any comma. A closing brace inside a value does not end the loop, because the test is made
      // only between pairs.
      while (line[at] != '}') {
        std::size_t eq = line.find("=\"", at), close = line.find('"', eq + 2);
        s.labels[line.substr(at, eq - at)] = line.substr(eq + 2, close - eq - 2);
        at = close + 1;
        if (line[at] == ',') ++at;
      }
    }
    s.value = std::stod(line.substr(space + 1));
    samples.push_back(s);
  }
  return samples;
}

// Returns the first sample of that name carrying at least the given labels; others it has are
// ignored. The pointer leads into the caller's vector, so it lasts only while that vector is
// unchanged. Null means no such sample, which some callers expect.
const Sample* Find(const std::vector<Sample>& samples, const std::string& name,
                   const std::map<std::string, std::string>& labels = {}) {
  for (const Sample& s : samples) {
    if (s.name != name) continue;
    bool all = true;
    // The count comes first because at() throws for a label the sample lacks.
    for (const auto& [k, v] : labels) all = all && s.labels.count(k) && s.labels.at(k) == v;
    if (all) return &s;
  }
  return nullptr;
}

// The record's ISO 8601 start with its offset, in seconds since 1970.
std::int64_t Seconds1970(const std::string& iso) {
  std::tm t{};
  int offset_hours = 0, offset_minutes = 0;
  char sign = '+';
  std::sscanf(iso.c_str(), "%d-%d-%dT%d:%d:%d%c%d:%d", &t.tm_year, &t.tm_mon, &t.tm_mday, &t.tm_hour,
              &t.tm_min, &t.tm_sec, &sign, &offset_hours, &offset_minutes);
  // A tm counts years from 1900 and months from 0.
  t.tm_year -= 1900;
  t.tm_mon -= 1;
  std::int64_t offset = (offset_hours * 60 + offset_minutes) * 60;
  // timegm reads the fields as UTC, so the local zone of the machine plays no part. The offset is
  // then taken off: 12:00:00+02:00 has offset 7200 and becomes 10:00:00 UTC, while a minus sign
  // adds it instead.
  return static_cast<std::int64_t>(::timegm(&t)) - (sign == '-' ? -offset : offset);
}

double Seconds(const Json& ns) { return ns.get<double>() / 1e9; }

// A run with drive C and the form left at once; its JSON record.
Json RunRecorded(const vtest::TempDir& dir, bool sync) {
  vtest::PtyOptions o;
  o.program = VORLA_BINARY;
  // Both paths are relative to the run's directory; prom is the one the exporter reads and must
  // exist by now.
  o.args = {"--metrics=prom/vorla.prom", "--json=runs.jsonl"};
  if (sync) o.args.push_back("--sync");
  o.dir = dir.path();
  o.env = vtest::TerminalEnvironment();
  o.timeout_ms = 2 * kWait;
  vtest::PtySession run(o);
  // These are EXPECT, not ASSERT, because a fatal assertion cannot be used in a function that
  // returns a value. A failed run therefore carries on to the parse below.
  EXPECT_TRUE(run.started()) << run.error();
  EXPECT_TRUE(run.waitForRawInput(kWait)) << run.output();
  run.send("\r");
  EXPECT_TRUE(run.waitForText("OS/2", kWait)) << run.output();
  run.send("\x1b");
  vtest::PtyExit exit = run.finish();
  EXPECT_TRUE(exit.exited && exit.code == 0) << vtest::Describe(exit);
  std::string text = dir.read("runs.jsonl");
  // Takes the last line, the latest run's record. Starting at size - 2 steps over the final
  // newline: in "a\nb\n" the search starts at index 2, finds the newline at 1 and leaves "b\n".
  std::size_t last = text.rfind('\n', text.size() - 2);
  // With exceptions off, bad JSON gives a discarded value, which the caller checks for.
  return Json::parse(text.substr(last == std::string::npos ? 0 : last + 1), nullptr, false);
}

// Every family the scrape shows holds the record's values.
void ExpectRecordScraped(const std::vector<Sample>& s, const Json& r, std::int64_t before,
                         std::int64_t after) {
  // The bucket bounds of the first phase that has a histogram; later phases are held to them.
  std::vector<double> ladder;
  const Sample* p = Find(s, "vorla_run_info");
  ASSERT_NE(p, nullptr);
  EXPECT_EQ(p->value, 1);
  EXPECT_EQ(p->labels.at("version"), r["version"]);
  EXPECT_EQ(p->labels.at("mode"), r["mode"]);
  EXPECT_EQ(p->labels.at("drive"), r["drive"]["letter"]);
  EXPECT_EQ(p->labels.at("fs"), r["drive"]["fs"]);
  EXPECT_EQ(p->labels.at("device"), r["drive"]["device"]);
  // One info sample for each whole disk, named as node_disk_* names it.
  std::size_t disks = 0;
  for (const Json& disk : r["drive"]["disks"].is_array() ? r["drive"]["disks"] : Json::array()) {
    ++disks;
    p = Find(s, "vorla_disk_info", {{"device", disk["name"]}});
    ASSERT_NE(p, nullptr) << disk.dump();
    EXPECT_EQ(p->value, 1);
    // A disk without a model has null in the record and no label in the scrape, so a missing label
    // is compared as null.
    EXPECT_EQ(p->labels.count("model") ? Json(p->labels.at("model")) : Json(), disk["model"]);
    if (!disk["rotational"].is_null()) {
      EXPECT_EQ(p->labels.at("rotational"), disk["rotational"].get<bool>() ? "true" : "false");
    }
  }
  // The loop finds each recorded disk; the count rules out samples for disks not in the record.
  EXPECT_EQ(std::count_if(s.begin(), s.end(), [](const Sample& x) { return x.name == "vorla_disk_info"; }),
            static_cast<std::ptrdiff_t>(disks));
  // All three statuses must be present, with 1 on the run's own and 0 on the others.
  for (const char* status : {"complete", "failed", "cut short"}) {
    p = Find(s, "vorla_run_status", {{"status", status}});
    ASSERT_NE(p, nullptr) << status;
    EXPECT_EQ(p->value, r["status"] == status ? 1 : 0) << status;
  }
  p = Find(s, "vorla_run_start_timestamp_seconds");
  ASSERT_NE(p, nullptr);
  EXPECT_EQ(p->value, static_cast<double>(Seconds1970(r["start"])));
  const Sample* end = Find(s, "vorla_run_end_timestamp_seconds");
  ASSERT_NE(end, nullptr);
  EXPECT_GE(end->value, p->value);
  EXPECT_GE(end->value, static_cast<double>(before));
  // Both limits are whole seconds, so the end must not carry a fraction past them: 100.7 would
  // fail against an after of 100.
  EXPECT_LE(end->value, static_cast<double>(after));
  p = Find(s, "vorla_cpu_figure");
  ASSERT_NE(p, nullptr);
  EXPECT_DOUBLE_EQ(p->value, r["cpu"]["figure"].get<double>());
  p = Find(s, "vorla_cpu_loop_duration_seconds");
  ASSERT_NE(p, nullptr);
  EXPECT_DOUBLE_EQ(p->value, Seconds(r["cpu"]["loop_ns"]));
  // A disk figure that is not rated (a processor share beyond the disk
  // time, on a fast machine) has no sample.
  p = Find(s, "vorla_disk_figure");
  if (r["disk"]["figure"].is_null()) {
    EXPECT_EQ(p, nullptr);
  } else {
    ASSERT_NE(p, nullptr);
    EXPECT_DOUBLE_EQ(p->value, r["disk"]["figure"].get<double>());
  }
  p = Find(s, "vorla_disk_tests_duration_seconds");
  ASSERT_NE(p, nullptr);
  EXPECT_DOUBLE_EQ(p->value, Seconds(r["disk"]["time_ns"]));
  for (const Json& t : r["tests"]) {
    std::string size = std::to_string(t["size"].get<unsigned>());
    for (const char* op : {"write", "read"}) {
      p = Find(s, "vorla_test_duration_seconds", {{"record_bytes", size}, {"operation", op}});
      ASSERT_NE(p, nullptr) << size << " " << op;
      EXPECT_DOUBLE_EQ(p->value, Seconds(t[std::string(op) + "_ns"])) << size << " " << op;
      const Json& latency = t[std::string(op) + "_latency"];
      const std::map<std::string, std::string> phase = {{"record_bytes", size}, {"operation", op}};
      // The count sample stands for the whole histogram: it must be missing exactly when the
      // record has no latency for this phase.
      p = Find(s, "vorla_record_latency_seconds_count", phase);
      if (latency.is_null()) {
        EXPECT_EQ(p, nullptr) << size << " " << op;
        continue;
      }
      ASSERT_NE(p, nullptr) << size << " " << op;
      const double count = latency["count"].get<double>();
      EXPECT_EQ(p->value, count);
      p = Find(s, "vorla_record_latency_seconds_sum", phase);
      ASSERT_NE(p, nullptr) << size << " " << op;
      // The records' times: the phase less its open and its close.
      EXPECT_DOUBLE_EQ(p->value, Seconds(t[std::string(op) + "_ns"].get<std::uint64_t>() -
                                         latency["open_ns"].get<std::uint64_t>() -
                                         latency["close_ns"].get<std::uint64_t>()));
      // Each bucket holds the record's buckets below its bound, on the
      // same bounds for every phase.
      std::vector<double> bounds;
      for (const Sample& b : s) {
        // The name is tested first, since at() would throw on samples without these labels.
        if (b.name != "vorla_record_latency_seconds_bucket" || b.labels.at("record_bytes") != size ||
            b.labels.at("operation") != op)
          continue;
        double le = b.labels.at("le") == "+Inf" ? INFINITY : std::stod(b.labels.at("le"));
        bounds.push_back(le);
        double below = 0;
        // Buckets are cumulative: with upper ends of 1000, 2000 and 4000 ns holding 3, 5 and 2
        // records, a bound of 2e-06 expects 8 and +Inf expects 10. The small factor keeps a bucket
        // ending exactly on the bound from being lost to floating-point rounding.
        for (const Json& bucket : latency["buckets"])
          if (bucket[1].get<double>() / 1e9 <= le * (1 + 1e-12)) below += bucket[2].get<double>();
        EXPECT_EQ(b.value, below) << size << " " << op << " le " << b.labels.at("le");
      }
      // If the first phase had no buckets, the ladder would stay empty and the comparison would
      // pass, so the check for emptiness below is needed too.
      if (ladder.empty()) ladder = bounds;
      EXPECT_EQ(bounds, ladder) << size << " " << op;
      ASSERT_FALSE(bounds.empty());
      // Bounds are kept in scrape order, so this also requires +Inf to come last.
      EXPECT_EQ(bounds.back(), INFINITY);
    }
  }
}

TEST(NodeExporter, ScrapesTheRunsMetricsAndASecondRunReplacesThem) {
  if (!vtest::Executable(kExporter))
    GTEST_SKIP() << kExporter << " is not installed (Debian: prometheus-node-exporter)";
  vtest::TempDir dir;
  std::filesystem::create_directory(dir.path() + "/prom");
  // One exporter serves both runs, so the second scrape has to show the replaced file and not the
  // first run's values.
  Exporter exporter(dir.path() + "/prom");
  ASSERT_TRUE(exporter.up()) << "the node exporter did not start";
  for (int run = 1; run <= 2; ++run) {
    SCOPED_TRACE("run " + std::to_string(run));
    std::int64_t before = std::time(nullptr);
    // The second in the device mode, whose records' times are histograms.
    Json record = RunRecorded(dir, run == 2);
    std::int64_t after = std::time(nullptr);
    ASSERT_FALSE(record.is_discarded());
    std::vector<std::string> files;
    for (const auto& e : std::filesystem::directory_iterator(dir.path() + "/prom"))
      files.push_back(e.path().filename());
    EXPECT_EQ(files, std::vector<std::string>{"vorla.prom"}) << "no temporary file left";
    std::string body = exporter.Scrape();
    std::vector<Sample> samples = Samples(body);
    // The collector sets this to 1 when it could not read or parse a file, so it is checked before
    // the values are.
    const Sample* error = Find(samples, "node_textfile_scrape_error");
    ASSERT_NE(error, nullptr) << body;
    EXPECT_EQ(error->value, 0) << body;
    ExpectRecordScraped(samples, record, before, after);
  }
}

}  // namespace
