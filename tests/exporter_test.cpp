// The metrics file as the fleet reads it: a real Prometheus node exporter,
// with only its textfile collector, scrapes what a run of the built program
// wrote. Skipped where the exporter is not installed.
#include <arpa/inet.h>
#include <gtest/gtest.h>
#include <netinet/in.h>
#include <signal.h>
#include <spawn.h>
#include <sys/socket.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <chrono>
#include <ctime>
#include <filesystem>
#include <map>
#include <nlohmann/json.hpp>
#include <sstream>
#include <string>
#include <thread>
#include <vector>

#include "tests/support/pty_run.h"
#include "tests/support/test_backend.h"

extern char** environ;

namespace {

constexpr char kExporter[] = "/usr/bin/prometheus-node-exporter";
constexpr int kWait = 60000;

using Json = nlohmann::json;

int Connect(int port) {
  int fd = ::socket(AF_INET, SOCK_STREAM | SOCK_CLOEXEC, 0);
  sockaddr_in a{};
  a.sin_family = AF_INET;
  a.sin_port = htons(static_cast<std::uint16_t>(port));
  a.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
  if (fd >= 0 && ::connect(fd, reinterpret_cast<sockaddr*>(&a), sizeof a) == 0) return fd;
  if (fd >= 0) ::close(fd);
  return -1;
}

// A port nobody listens on now: the system's choice for port 0.
int FreePort() {
  int fd = ::socket(AF_INET, SOCK_STREAM | SOCK_CLOEXEC, 0);
  sockaddr_in a{};
  a.sin_family = AF_INET;
  a.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
  socklen_t size = sizeof a;
  int port = -1;
  if (::bind(fd, reinterpret_cast<sockaddr*>(&a), sizeof a) == 0 &&
      ::getsockname(fd, reinterpret_cast<sockaddr*>(&a), &size) == 0)
    port = ntohs(a.sin_port);
  ::close(fd);
  return port;
}

// The node exporter on 127.0.0.1, reading `dir` only; stopped at the end.
class Exporter {
 public:
  explicit Exporter(const std::string& dir) {
    // Another process may take the port between our look and its bind:
    // then it ends, and another port is tried.
    for (int tries = 0; tries < 5 && port_ < 0; ++tries) {
      int port = FreePort();
      std::vector<std::string> args = {kExporter,
                                       "--web.listen-address=127.0.0.1:" + std::to_string(port),
                                       "--collector.disable-defaults",
                                       "--collector.textfile",
                                       "--collector.textfile.directory=" + dir,
                                       "--log.level=error"};
      std::vector<char*> argv;
      for (std::string& a : args) argv.push_back(a.data());
      argv.push_back(nullptr);
      if (::posix_spawn(&pid_, kExporter, nullptr, nullptr, argv.data(), environ) != 0) return;
      for (int waited = 0; waited < 15000; waited += 50) {
        if (int fd = Connect(port); fd >= 0) {
          ::close(fd);
          port_ = port;
          break;
        }
        int status = 0;
        if (::waitpid(pid_, &status, WNOHANG) == pid_) {
          pid_ = -1;
          break;
        }
        std::this_thread::sleep_for(std::chrono::milliseconds(50));
      }
      if (port_ < 0) Stop();
    }
  }
  ~Exporter() { Stop(); }
  bool up() const { return port_ > 0; }

  // The body of GET /metrics, "" when the answer is not 200.
  std::string Scrape() const {
    int fd = Connect(port_);
    if (fd < 0) return "";
    std::string request = "GET /metrics HTTP/1.0\r\nHost: 127.0.0.1\r\n\r\n";
    if (::write(fd, request.data(), request.size()) != static_cast<ssize_t>(request.size())) {
      ::close(fd);
      return "";
    }
    std::string answer;
    char buffer[65536];
    for (ssize_t n; (n = ::read(fd, buffer, sizeof buffer)) > 0;)
      answer.append(buffer, static_cast<std::size_t>(n));
    ::close(fd);
    std::size_t body = answer.find("\r\n\r\n");
    if (answer.compare(0, 12, "HTTP/1.1 200") != 0 && answer.compare(0, 12, "HTTP/1.0 200") != 0) return "";
    return body == std::string::npos ? "" : answer.substr(body + 4);
  }

 private:
  void Stop() {
    if (pid_ <= 0) return;
    ::kill(pid_, SIGTERM);
    int status = 0;
    ::waitpid(pid_, &status, 0);
    pid_ = -1;
  }
  pid_t pid_ = -1;
  int port_ = -1;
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
    std::size_t brace = line.find('{'), space = line.rfind(' ');
    std::size_t end_name = std::min(brace, space);
    s.name = line.substr(0, end_name);
    if (brace != std::string::npos && brace < space) {
      std::size_t at = brace + 1;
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

const Sample* Find(const std::vector<Sample>& samples, const std::string& name,
                   const std::map<std::string, std::string>& labels = {}) {
  for (const Sample& s : samples) {
    if (s.name != name) continue;
    bool all = true;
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
  t.tm_year -= 1900;
  t.tm_mon -= 1;
  std::int64_t offset = (offset_hours * 60 + offset_minutes) * 60;
  return static_cast<std::int64_t>(::timegm(&t)) - (sign == '-' ? -offset : offset);
}

double Seconds(const Json& ns) { return ns.get<double>() / 1e9; }

// A run with drive C and the form left at once; its JSON record.
Json RunRecorded(const vtest::TempDir& dir, bool sync) {
  vtest::PtyOptions o;
  o.program = VORLA_BINARY;
  o.args = {"--metrics=prom/vorla.prom", "--json=runs.jsonl"};
  if (sync) o.args.push_back("--sync");
  o.dir = dir.path();
  o.env = vtest::TerminalEnvironment();
  o.timeout_ms = 2 * kWait;
  vtest::PtySession run(o);
  EXPECT_TRUE(run.started()) << run.error();
  EXPECT_TRUE(run.waitForRawInput(kWait)) << run.output();
  run.send("\r");
  EXPECT_TRUE(run.waitForText("OS/2", kWait)) << run.output();
  run.send("\x1b");
  vtest::PtyExit exit = run.finish();
  EXPECT_TRUE(exit.exited && exit.code == 0) << vtest::Describe(exit);
  std::string text = dir.read("runs.jsonl");
  std::size_t last = text.rfind('\n', text.size() - 2);
  return Json::parse(text.substr(last == std::string::npos ? 0 : last + 1), nullptr, false);
}

// Every family the scrape shows holds the record's values.
void ExpectRecordScraped(const std::vector<Sample>& s, const Json& r, std::int64_t before,
                         std::int64_t after) {
  const Sample* p = Find(s, "vorla_run_info");
  ASSERT_NE(p, nullptr);
  EXPECT_EQ(p->value, 1);
  EXPECT_EQ(p->labels.at("version"), r["version"]);
  EXPECT_EQ(p->labels.at("mode"), r["mode"]);
  EXPECT_EQ(p->labels.at("drive"), r["drive"]["letter"]);
  EXPECT_EQ(p->labels.at("fs"), r["drive"]["fs"]);
  EXPECT_EQ(p->labels.at("device"), r["drive"]["device"]);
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
      p = Find(s, "vorla_record_latency_seconds_count", phase);
      if (latency.is_null()) {
        EXPECT_EQ(p, nullptr) << size << " " << op;
        continue;
      }
      ASSERT_NE(p, nullptr) << size << " " << op;
      EXPECT_EQ(p->value, latency["count"].get<double>());
      p = Find(s, "vorla_record_latency_seconds_sum", phase);
      ASSERT_NE(p, nullptr) << size << " " << op;
      // The records' times: the phase less its open and its close.
      EXPECT_DOUBLE_EQ(p->value, Seconds(t[std::string(op) + "_ns"].get<std::uint64_t>() -
                                         latency["open_ns"].get<std::uint64_t>() -
                                         latency["close_ns"].get<std::uint64_t>()));
      for (const auto& [quantile, key] :
           {std::pair{"0.5", "p50_ns"}, {"0.99", "p99_ns"}, {"0.999", "p999_ns"}}) {
        std::map<std::string, std::string> labels = phase;
        labels["quantile"] = quantile;
        p = Find(s, "vorla_record_latency_seconds", labels);
        ASSERT_NE(p, nullptr) << size << " " << op << " " << quantile;
        EXPECT_DOUBLE_EQ(p->value, Seconds(latency[key])) << size << " " << op << " " << quantile;
      }
    }
  }
}

TEST(NodeExporter, ScrapesTheRunsMetricsAndASecondRunReplacesThem) {
  if (::access(kExporter, X_OK) != 0)
    GTEST_SKIP() << kExporter << " is not installed (Debian: prometheus-node-exporter)";
  vtest::TempDir dir;
  std::filesystem::create_directory(dir.path() + "/prom");
  Exporter exporter(dir.path() + "/prom");
  ASSERT_TRUE(exporter.up()) << "the node exporter did not start";
  for (int run = 1; run <= 2; ++run) {
    SCOPED_TRACE("run " + std::to_string(run));
    std::int64_t before = std::time(nullptr);
    // The second in the device mode, whose records' times are a summary.
    Json record = RunRecorded(dir, run == 2);
    std::int64_t after = std::time(nullptr);
    ASSERT_FALSE(record.is_discarded());
    std::vector<std::string> files;
    for (const auto& e : std::filesystem::directory_iterator(dir.path() + "/prom"))
      files.push_back(e.path().filename());
    EXPECT_EQ(files, std::vector<std::string>{"vorla.prom"}) << "no temporary file left";
    std::string body = exporter.Scrape();
    std::vector<Sample> samples = Samples(body);
    const Sample* error = Find(samples, "node_textfile_scrape_error");
    ASSERT_NE(error, nullptr) << body;
    EXPECT_EQ(error->value, 0) << body;
    ExpectRecordScraped(samples, record, before, after);
  }
}

}  // namespace
