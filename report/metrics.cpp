// The exposition text. Label values are UTF-8 as the format requires: a
// byte that is not (a device's name) becomes U+FFFD, as in the record.
#include "report/metrics.h"

#include <charconv>
#include <cstdio>
#include <string_view>
#include <vector>

#include "os/cp437.h"
#include "os/utf8.h"

namespace report {

namespace {

// The value is held raw: Family escapes it when writing, so escaping it earlier would do so twice.
struct Label {
  const char* name;
  std::string value;
};

// The value is finished text that Family writes unchanged, so units and number format are settled
// by whoever builds the sample.
struct Sample {
  std::vector<Label> labels;
  std::string value;
  const char* suffix = "";  // a histogram's "_bucket", "_sum" and "_count"
};

// The value between a label's quotes.
std::string LabelValue(std::string_view text) {
  std::string out;
  for (std::size_t i = 0; i < text.size();) {
    const auto* p = reinterpret_cast<const unsigned char*>(text.data()) + i;
    os::Utf8Prefix u = os::ReadUtf8(p, text.size() - i);
    // The bytes to copy: one for ASCII, the whole sequence when all of it fitted, else 0 for a bad
    // byte. A bad byte is skipped alone, so the one after it is still tried as a start: FF 41
    // gives U+FFFD, then "A".
    std::size_t n = *p < 0x80 ? 1 : u.fitted == u.length ? u.length : 0;
    if (n == 0) {
      out += "\xEF\xBF\xBD";
      ++i;
      continue;
    }
    char c = text[i];
    // Looking at the first byte is enough, as the bytes of a longer UTF-8 sequence are all 0x80 or
    // above and can't match these three. Left bare, a quote or a line feed would end the value or
    // the line early.
    if (c == '\\') out += "\\\\";
    else if (c == '"') out += "\\\"";
    else if (c == '\n') out += "\\n";
    else out.append(text, i, n);
    i += n;
  }
  return out;
}

// Nanoseconds as seconds, exactly: no binary fraction in between.
std::string Seconds(std::uint64_t ns) {
  char text[32];
  // The nine digits are padded with zeros, so 1,050,000,000 ns gives "1.050000000" and, once
  // stripped, "1.05".
  std::snprintf(text, sizeof text, "%llu.%09llu", static_cast<unsigned long long>(ns / 1000000000u),
                static_cast<unsigned long long>(ns % 1000000000u));
  std::string s = text;
  while (s.back() == '0') s.pop_back();
  // The point stops the stripping of zeros, so 10 s passes through "10." to "10" and keeps its own
  // zero; 0 ns ends as "0".
  if (s.back() == '.') s.pop_back();
  return s;
}

// The shortest text that reads back as the same double.
std::string Number(double value) {
  char text[64];
  auto [end, error] = std::to_chars(text, text + sizeof text, value);
  // to_chars writes no terminating zero, so the string is built from the range up to end.
  return error == std::errc() ? std::string(text, end) : "NaN";
}

// Writes one metric: its HELP and TYPE lines, then a line per sample. The help text goes out
// unescaped, so it must hold no backslash or line feed.
void Family(std::string& out, const char* name, const char* help, const std::vector<Sample>& samples,
            const char* type = "gauge") {
  // A metric without samples leaves out its header too, so a value that was not measured is absent
  // rather than shown as 0.
  if (samples.empty()) return;
  out += std::string("# HELP ") + name + " " + help + "\n";
  out += std::string("# TYPE ") + name + " " + type + "\n";
  for (const Sample& s : samples) {
    out += name;
    // The suffix goes on the sample lines only; HELP and TYPE keep the bare name, which ties a
    // histogram's series together.
    out += s.suffix;
    if (!s.labels.empty()) {
      out += '{';
      for (std::size_t i = 0; i < s.labels.size(); ++i) {
        if (i) out += ',';
        out += std::string(s.labels[i].name) + "=\"" + LabelValue(s.labels[i].value) + "\"";
      }
      out += '}';
    }
    out += " " + s.value + "\n";
  }
}

// One sample without labels, or none. The caller's value is computed even when has is false, which
// is why the optional figures below are read with value_or(0).
std::vector<Sample> One(bool has, std::string value) {
  if (!has) return {};
  return {Sample{{}, std::move(value)}};
}

}  // namespace

std::string MetricsText(const RunRecord& run) {
  std::string out;
  // The facts are in the labels and the value is a constant 1, so other series can be joined to
  // them.
  Family(out, "vorla_run_info",
         "What was run where: the program's version, the mode, the drive and its mount.",
         {Sample{{{"version", run.version},
                  {"mode", ModeWord(run.sync)},
                  {"drive", os::Cp437ToUtf8(std::string_view(&run.drive_letter, 1))},
                  {"fs", run.drive.fs},
                  {"device", run.drive.device}},
                 "1"}});
  // Named as the kernel names them, as node_disk_* does, to join its series.
  std::vector<Sample> disks;
  for (const os::BlockDisk& d : run.drive.disks) {
    Sample s{{{"device", d.name}}, "1"};
    // Model and rotational are added only when known, so an unknown one gives no label instead of
    // an empty or false one.
    if (!d.model.empty()) s.labels.push_back({"model", d.model});
    if (d.rotational) s.labels.push_back({"rotational", *d.rotational ? "true" : "false"});
    disks.push_back(std::move(s));
  }
  Family(out, "vorla_disk_info",
         "Each whole disk under the tested drive: its kernel name, model and whether it is rotational.",
         disks);
  // Each status in kRunStatuses gets a sample, so a series drops to 0 when the outcome changes
  // instead of vanishing.
  std::vector<Sample> status;
  for (RunStatus s : kRunStatuses)
    status.push_back(Sample{{{"status", StatusWord(s)}}, s == run.status ? "1" : "0"});
  Family(out, "vorla_run_status", "How the last run ended: 1 on its status, 0 on the others.", status);
  // A time of zero or less counts as not known and gives no sample.
  Family(out, "vorla_run_start_timestamp_seconds", "When the run started, in seconds since 1970.",
         One(run.start_seconds > 0, std::to_string(run.start_seconds)));
  Family(out, "vorla_run_end_timestamp_seconds", "When the run ended, in seconds since 1970.",
         One(run.end_seconds > 0, std::to_string(run.end_seconds)));
  Family(out, "vorla_cpu_figure",
         "The CPU figure exactly: the processor loop rated against an 8 MHz 80286 (1).",
         One(run.cpu_figure.has_value(), Number(run.cpu_figure.value_or(0))));
  Family(out, "vorla_cpu_loop_duration_seconds", "The processor loop's time.",
         One(run.cpu_measured, Seconds(run.cpu_loop_ns)));
  Family(out, "vorla_disk_figure",
         "The disk subsystem figure exactly: the drive rated against the reference disk (1).",
         One(run.disk_figure.has_value(), Number(run.disk_figure.value_or(0))));
  Family(out, "vorla_disk_tests_duration_seconds", "The five concurrent disk tests' overall time.",
         One(run.disk_measured, Seconds(run.disk_ns)));
  std::vector<Sample> tests;
  for (const TestRecord& t : run.tests) {
    std::string size = std::to_string(t.size);
    // The phases are checked separately: a test whose write was measured but whose read was not
    // still gives its write sample.
    if (t.write_measured)
      tests.push_back(Sample{{{"record_bytes", size}, {"operation", "write"}}, Seconds(t.write_ns)});
    if (t.read_measured)
      tests.push_back(Sample{{{"record_bytes", size}, {"operation", "read"}}, Seconds(t.read_ns)});
  }
  Family(out, "vorla_test_duration_seconds", "Each disk test's write or read phase, by record size.", tests);
  // The device mode times every record, the calls alone (the phase's open
  // and close apart): a histogram per phase on the one ladder, whose
  // buckets count the records shorter than their bound.
  std::vector<Sample> latencies;
  for (const TestRecord& t : run.tests) {
    // The pairs hold references to the test's optionals, so the buckets are not copied.
    const std::pair<const char*, const std::optional<LatencyRecord>&> phases[] = {{"write", t.write_latency},
                                                                                  {"read", t.read_latency}};
    for (const auto& [operation, latency] : phases) {
      if (!latency) continue;
      std::string size = std::to_string(t.size);
      // Both the count and the position carry over from bound to bound, since each "le" bucket
      // includes the shorter ones. This needs the record's buckets in ascending order of high_ns.
      std::uint64_t below = 0;
      auto bucket = latency->buckets.begin();
      for (int i = 0; i < kLatencyBounds; ++i) {
        std::uint64_t bound = LatencyBound(i);
        // A bucket is counted once its upper end is within the bound; one that straddles it waits
        // for a later bound. With buckets ending at 100 and 200 that hold 3 and 2 records, bounds
        // of 150 and 250 give 3 and 5.
        for (; bucket != latency->buckets.end() && bucket->high_ns <= bound; ++bucket) below += bucket->count;
        latencies.push_back(Sample{{{"record_bytes", size}, {"operation", operation}, {"le", Seconds(bound)}},
                                   std::to_string(below),
                                   "_bucket"});
      }
      // The total also takes in records beyond the last bound. It comes from the same count as
      // "_count" below, as the two must agree in a histogram.
      latencies.push_back(Sample{{{"record_bytes", size}, {"operation", operation}, {"le", "+Inf"}},
                                 std::to_string(latency->count),
                                 "_bucket"});
      // The sum is in seconds like the "le" bounds, so dividing it by the count gives a mean in
      // the same unit.
      latencies.push_back(
          Sample{{{"record_bytes", size}, {"operation", operation}}, Seconds(latency->sum_ns), "_sum"});
      latencies.push_back(Sample{
          {{"record_bytes", size}, {"operation", operation}}, std::to_string(latency->count), "_count"});
    }
  }
  Family(out, "vorla_record_latency_seconds",
         "Each record's write or read time in the device mode (--sync), by record size.", latencies,
         "histogram");
  return out;
}

}  // namespace report
