// The fleet's view through Prometheus itself: a real server scrapes two
// node exporters standing for two hosts, each serving the metrics of a
// device-mode run of the built program, and answers the fleet's questions
// from them with the shipped rules loaded. Skipped where Prometheus or the
// node exporter is not installed.
#include <gtest/gtest.h>
#include <unistd.h>

#include <algorithm>
#include <array>
#include <chrono>
#include <cmath>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <iostream>
#include <map>
#include <memory>
#include <nlohmann/json.hpp>
#include <optional>
#include <set>
#include <sstream>
#include <string>
#include <thread>
#include <vector>

#include "tests/support/loopback_service.h"
#include "tests/support/test_backend.h"

namespace {

constexpr char kPrometheus[] = "/usr/bin/prometheus";
constexpr char kExporter[] = "/usr/bin/prometheus-node-exporter";
// A bound for a server that never gets there, not a measurement.
constexpr auto kDeadline = std::chrono::seconds(120);

using Json = nlohmann::json;

std::string ReadFile(const std::string& path) {
  std::ifstream in(path, std::ios::binary);
  std::stringstream s;
  s << in.rdbuf();
  return s.str();
}

// One host: a directory with the run's drive, its textfile directory (the
// metrics) and its record.
struct Host {
  std::string dir;
  Json record;
  std::string metrics;
};

Host RunOnce(const std::string& dir) {
  std::filesystem::create_directories(dir + "/drive");
  std::filesystem::create_directories(dir + "/textfile");
  std::string command = "cd '" + dir + "' && timeout -s KILL 300 '" + VORLA_BINARY +
                        "' --batch --quiet --sync --drive=./drive --metrics=textfile/vorla.prom"
                        " --json=run.json </dev/null";
  EXPECT_EQ(std::system(command.c_str()), 0) << command;
  Host h{dir, Json::parse(ReadFile(dir + "/run.json"), nullptr, false),
         ReadFile(dir + "/textfile/vorla.prom")};
  EXPECT_FALSE(h.record.is_discarded()) << dir;
  return h;
}

// The bucket bounds of a phase in a metrics file, in seconds, +Inf last.
std::vector<double> Bounds(const std::string& metrics, const std::string& size, const std::string& op) {
  std::vector<double> bounds;
  const std::string head =
      "vorla_record_latency_seconds_bucket{record_bytes=\"" + size + "\",operation=\"" + op + "\",le=\"";
  for (std::size_t at = metrics.find(head); at != std::string::npos; at = metrics.find(head, at + 1)) {
    std::string le = metrics.substr(at + head.size(), metrics.find('"', at + head.size()) - at - head.size());
    bounds.push_back(le == "+Inf" ? INFINITY : std::stod(le));
  }
  return bounds;
}

// The time of the record of rank ceil(0.99 n) of the hosts' phase merged,
// as the run's own histograms tell it: the bucket [low, high) it is in, s.
std::pair<double, double> MergedP99(const std::vector<Host>& hosts, std::size_t test, const std::string& op) {
  std::vector<std::array<std::uint64_t, 3>> buckets;
  std::uint64_t count = 0;
  for (const Host& h : hosts) {
    const Json& latency = h.record["tests"][test][op + "_latency"];
    count += latency["count"].get<std::uint64_t>();
    for (const Json& b : latency["buckets"]) buckets.push_back(b.get<std::array<std::uint64_t, 3>>());
  }
  std::sort(buckets.begin(), buckets.end());
  std::uint64_t rank = (count * 99 + 99) / 100, seen = 0;
  for (const auto& [low, high, n] : buckets)
    if ((seen += n) >= rank) return {static_cast<double>(low) / 1e9, static_cast<double>(high) / 1e9};
  return {NAN, NAN};
}

class Prometheus {
 public:
  explicit Prometheus(const std::string& dir, const std::vector<int>& targets) {
    std::string list;
    for (int port : targets)
      list += std::string(list.empty() ? "" : ", ") + "'127.0.0.1:" + std::to_string(port) + "'";
    std::ofstream(dir + "/prometheus.yml") << "global:\n"
                                              "  scrape_interval: 1s\n"
                                              "  scrape_timeout: 1s\n"
                                              "  evaluation_interval: 1s\n"
                                              "rule_files:\n"
                                              "  - '"
                                           << VORLA_RULES
                                           << "'\n"
                                              "scrape_configs:\n"
                                              "  - job_name: node\n"
                                              "    static_configs:\n"
                                              "      - targets: ["
                                           << list << "]\n";
    service_.emplace(
        [&](int port) {
          return std::vector<std::string>{
              kPrometheus, "--config.file=" + dir + "/prometheus.yml", "--storage.tsdb.path=" + dir + "/tsdb",
              "--web.listen-address=127.0.0.1:" + std::to_string(port), "--log.level=warn"};
        },
        dir + "/prometheus.log");
  }
  bool up() const { return service_->up(); }

  // The result of an instant query, or null while there is none.
  Json Query(const std::string& promql) const {
    Json answer =
        Json::parse(service_->Get("/api/v1/query?query=" + vtest::UrlEncoded(promql)), nullptr, false);
    if (answer.is_discarded() || answer["status"] != "success") return Json();
    return answer["data"]["result"];
  }
  Json Rules() const {
    Json answer = Json::parse(service_->Get("/api/v1/rules"), nullptr, false);
    return answer.is_discarded() ? Json() : answer["data"]["groups"];
  }

 private:
  std::optional<vtest::LoopbackService> service_;
};

// Polls until ready() says so; false at the deadline.
template <typename F>
bool WaitFor(F ready) {
  for (auto end = std::chrono::steady_clock::now() + kDeadline; std::chrono::steady_clock::now() < end;) {
    if (ready()) return true;
    std::this_thread::sleep_for(std::chrono::milliseconds(200));
  }
  return false;
}

double Value(const Json& sample) { return std::stod(sample["value"][1].get<std::string>()); }

// The rules' names in the shipped file, in its order.
std::vector<std::string> RuleNames() {
  std::vector<std::string> names;
  std::istringstream in(ReadFile(VORLA_RULES));
  for (std::string line; std::getline(in, line);) {
    std::size_t at = line.find_first_not_of(' ');
    for (const std::string key : {"- record: ", "- alert: "})
      if (at != std::string::npos && line.compare(at, key.size(), key) == 0)
        names.push_back(line.substr(at + key.size()));
  }
  return names;
}

TEST(Prometheus, AddsUpTwoHostsHistogramsAndLoadsTheRules) {
  for (const char* program : {kPrometheus, kExporter})
    if (!vtest::Executable(program))
      GTEST_SKIP() << program << " is not installed (Debian: prometheus, prometheus-node-exporter)";
  vtest::TempDir dir;
  std::vector<Host> hosts = {RunOnce(dir.path() + "/a"), RunOnce(dir.path() + "/b")};
  ASSERT_FALSE(HasFailure());

  // Each host's exporter: its textfile directory and the machine's disks.
  std::vector<std::unique_ptr<vtest::LoopbackService>> exporters;
  std::vector<int> ports;
  for (const Host& h : hosts) {
    exporters.push_back(std::make_unique<vtest::LoopbackService>(
        [&](int port) {
          return std::vector<std::string>{kExporter,
                                          "--web.listen-address=127.0.0.1:" + std::to_string(port),
                                          "--collector.disable-defaults",
                                          "--collector.textfile",
                                          "--collector.textfile.directory=" + h.dir + "/textfile",
                                          "--collector.diskstats",
                                          "--log.level=error"};
        },
        h.dir + "/exporter.log"));
    ASSERT_TRUE(exporters.back()->up()) << ReadFile(h.dir + "/exporter.log");
    ports.push_back(exporters.back()->port());
  }
  Prometheus prometheus(dir.path(), ports);
  ASSERT_TRUE(prometheus.up()) << ReadFile(dir.path() + "/prometheus.log");
  std::string log = dir.path() + "/prometheus.log";

  // Both hosts scraped.
  ASSERT_TRUE(WaitFor([&] {
    Json result = prometheus.Query("vorla_run_end_timestamp_seconds");
    std::set<std::string> seen;
    for (const Json& s : result.is_array() ? result : Json::array()) seen.insert(s["metric"]["instance"]);
    return seen.size() == hosts.size();
  })) << "the two hosts were not scraped\n"
      << ReadFile(log);

  // The shipped rules loaded, each evaluated without error.
  std::vector<std::string> names = RuleNames();
  ASSERT_FALSE(names.empty());
  Json groups;
  ASSERT_TRUE(WaitFor([&] {
    groups = prometheus.Rules();
    std::vector<std::string> ok;
    for (const Json& g : groups.is_array() ? groups : Json::array())
      for (const Json& r : g["rules"])
        if (r["health"] == "ok") ok.push_back(r["name"]);
    return ok == names;
  })) << groups.dump(1)
      << "\n"
      << ReadFile(log);

  // The fleet's 99th percentile of each phase from both hosts' buckets
  // falls in the ladder's bucket that holds the merged records' own.
  const std::vector<double> ladder = Bounds(hosts[0].metrics, "1", "write");
  ASSERT_FALSE(ladder.empty());
  std::map<std::pair<std::string, std::string>, double> fleets;
  for (std::size_t test = 0; test < 5; ++test) {
    std::string size = std::to_string(hosts[0].record["tests"][test]["size"].get<unsigned>());
    for (const std::string op : {"write", "read"}) {
      SCOPED_TRACE(size + "-byte " + op);
      for (const Host& h : hosts) EXPECT_EQ(Bounds(h.metrics, size, op), ladder) << "one ladder for all";
      auto [low, high] = MergedP99(hosts, test, op);
      const std::string selector = "{record_bytes=\"" + size + "\",operation=\"" + op + "\"}";
      Json result = prometheus.Query(
          "histogram_quantile(0.99, sum by (le) (vorla_record_latency_seconds_bucket" + selector + "))");
      ASSERT_TRUE(result.is_array() && result.size() == 1) << result.dump();
      double fleet = Value(result[0]);
      auto above = std::lower_bound(ladder.begin(), ladder.end(), high * (1 - 1e-12));
      double bucket_high = above == ladder.end() ? INFINITY : *above;
      double bucket_low = above == ladder.begin() ? 0 : *(above - 1);
      EXPECT_LE(bucket_low, low * (1 + 1e-12));
      EXPECT_GE(fleet, bucket_low * (1 - 1e-12)) << "records' p99 in [" << low << ", " << high << ")";
      EXPECT_LE(fleet, bucket_high * (1 + 1e-12)) << "records' p99 in [" << low << ", " << high << ")";
      fleets[{size, op}] = fleet;
    }
  }
  // The recording rule gives the same, once evaluated on both hosts.
  std::map<std::pair<std::string, std::string>, double> recorded;
  EXPECT_TRUE(WaitFor([&] {
    recorded.clear();
    Json result = prometheus.Query("operation_record_bytes:vorla_record_latency_seconds:p99");
    for (const Json& s : result.is_array() ? result : Json::array())
      recorded[{s["metric"]["record_bytes"], s["metric"]["operation"]}] = Value(s);
    if (recorded.size() != fleets.size()) return false;
    for (const auto& [phase, fleet] : fleets)
      if (!recorded.count(phase) || std::abs(recorded[phase] - fleet) > fleet * 1e-12) return false;
    return true;
  })) << "the recording rule's percentiles are not the query's";

  // The disk figure over time, one line per host, each its record's.
  Json figures = prometheus.Query("max by (instance) (vorla_disk_figure)");
  std::map<std::string, double> by_instance;
  for (const Json& s : figures.is_array() ? figures : Json::array())
    by_instance[s["metric"]["instance"]] = Value(s);
  std::map<std::string, double> want;
  for (std::size_t i = 0; i < hosts.size(); ++i)
    if (!hosts[i].record["disk"]["figure"].is_null())
      want["127.0.0.1:" + std::to_string(ports[i])] = hosts[i].record["disk"]["figure"].get<double>();
  EXPECT_EQ(by_instance, want) << figures.dump();

  // The disks join node exporter's own series of the same disks.
  std::size_t disks = 0;
  for (const Host& h : hosts)
    if (h.record["drive"]["disks"].is_array()) disks += h.record["drive"]["disks"].size();
  if (disks == 0) {
    std::cout << "no whole disk under " << dir.path() << ": the join with node_disk_* is not tried\n";
  } else {
    Json joined = prometheus.Query(
        "vorla_disk_info * on (instance, device) group_left node_disk_io_time_seconds_total");
    EXPECT_EQ(joined.is_array() ? joined.size() : 0, disks) << joined.dump();
  }
}

}  // namespace
