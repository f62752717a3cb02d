// The record's JSON. Keys keep the order in which they are documented; the
// library does all the escaping, so the text is written as UTF-8 and any
// byte that is not (a path, a host name) becomes U+FFFD rather than
// spoiling the line.
#include <nlohmann/json.hpp>

#include <string>
#include <string_view>
#include <vector>

#include "os/cp437.h"
#include "report/record.h"

namespace report {

namespace {

using Json = nlohmann::ordered_json;

// Cuts the blanks that pad a description field to its full width: "ATA" in 38 columns comes back
// as 3 bytes. A field of nothing but blanks has no last non-blank and gives an empty view. The
// result points into the argument, so it must not outlive that string.
std::string_view TrimEnd(std::string_view field) {
  std::size_t end = field.find_last_not_of(' ');
  return end == std::string_view::npos ? std::string_view() : field.substr(0, end + 1);
}

// A default-made Json is null, so an empty string is written as null and its key stays in the
// record.
Json Text(const std::string& s) { return s.empty() ? Json() : Json(s); }
// For quantities where 0 can only mean "not known"; a figure that may truly be 0 goes through
// Measured instead.
Json Count(std::uint64_t n) { return n == 0 ? Json() : Json(n); }
// Keeps a measured 0 apart from no measurement: (true, 0) gives 0, (false, 0) gives null. The
// value is evaluated either way, so callers holding an optional pass value_or rather than
// dereference it.
template <typename T>
Json Measured(bool measured, T value) {
  return measured ? Json(value) : Json();
}
// The library writes a NaN or an infinity as null too, so such a figure looks the same as a
// missing one.
Json Figure(const std::optional<double>& figure) { return figure ? Json(*figure) : Json(); }

Json Host(const os::HostInfo& h) {
  Json kernel = Json::object();
  kernel["sysname"] = Text(h.sysname);
  kernel["release"] = Text(h.release);
  kernel["machine"] = Text(h.machine);
  Json host = Json::object();
  host["name"] = Text(h.name);
  host["kernel"] = kernel;
  host["cpu"] = Text(h.cpu);
  host["cpus"] = Count(h.cpus);
  host["memory_bytes"] = Count(h.memory);
  return host;
}

// Starts from an empty array, not null: no disks gives [], which a reader can tell from the null
// that Drive writes when there is no block device.
Json Disks(const std::vector<os::BlockDisk>& disks) {
  Json all = Json::array();
  for (const os::BlockDisk& d : disks) {
    Json disk = Json::object();
    disk["name"] = Text(d.name);
    disk["model"] = Text(d.model);
    disk["vendor"] = Text(d.vendor);
    disk["size_bytes"] = Measured(d.size_bytes.has_value(), d.size_bytes.value_or(0));
    disk["rotational"] = Measured(d.rotational.has_value(), d.rotational.value_or(false));
    disk["logical_block_bytes"] = Count(d.logical_block_bytes);
    disk["physical_block_bytes"] = Count(d.physical_block_bytes);
    disk["scheduler"] = Text(d.scheduler);
    all.push_back(disk);
  }
  return all;
}

Json Drive(const RunRecord& run) {
  const os::DriveInfo& d = run.drive;
  Json drive = Json::object();
  // The letter is a single char with no terminator, hence the view of length 1.
  drive["letter"] = os::Cp437ToUtf8(std::string_view(&run.drive_letter, 1));
  drive["path"] = Text(d.path);
  drive["fs"] = Text(d.fs);
  drive["device"] = Text(d.device);
  drive["free_bytes"] = Measured(d.has_free, d.free);
  drive["mount_options"] = Text(d.mount_options);
  drive["fs_options"] = Text(d.fs_options);
  drive["block_device"] = Text(d.block_device);
  // No block device (tmpfs, overlay, NFS): no disks to tell of.
  drive["disks"] = d.block_device.empty() ? Json() : Disks(d.disks);
  return drive;
}

Json Cpu(const RunRecord& run) {
  Json cpu = Json::object();
  cpu["loop_ns"] = Measured(run.cpu_measured, run.cpu_loop_ns);
  cpu["figure"] = Figure(run.cpu_figure);
  cpu["shown"] = Text(run.cpu_shown);
  return cpu;
}

Json Latency(const std::optional<LatencyRecord>& l) {
  if (!l) return Json();
  Json latency = Json::object();
  latency["count"] = l->count;
  latency["min_ns"] = l->min_ns;
  latency["mean_ns"] = l->mean_ns;
  latency["p50_ns"] = l->p50_ns;
  latency["p90_ns"] = l->p90_ns;
  latency["p99_ns"] = l->p99_ns;
  latency["p999_ns"] = l->p999_ns;
  latency["max_ns"] = l->max_ns;
  Json buckets = Json::array();
  // Each bucket becomes a bare triple without keys: low 1000, high 1024, count 7 gives
  // [1000,1024,7].
  for (const LatencyRecord::Bucket& b : l->buckets)
    buckets.push_back(Json::array({b.low_ns, b.high_ns, b.count}));
  latency["buckets"] = buckets;
  return latency;
}

Json Test(const TestRecord& t) {
  Json test = Json::object();
  test["size"] = t.size;
  test["records"] = t.records;
  // Write and read are gated separately: a test cut short after its write phase keeps the write
  // times, with null for the read times and for status.
  test["write_ns"] = Measured(t.write_measured, t.write_ns);
  test["read_ns"] = Measured(t.read_measured, t.read_ns);
  test["write_ms"] = Measured(t.write_measured, t.write_ms);
  test["read_ms"] = Measured(t.read_measured, t.read_ms);
  test["write_latency"] = Latency(t.write_latency);
  test["read_latency"] = Latency(t.read_latency);
  // A test the run was cut short in has neither finished nor failed.
  bool ok = !t.failed && t.write_measured && t.read_measured;
  test["status"] = t.failed ? Json("failed") : ok ? Json("ok") : Json();
  // These three keys exist only in a failed test; elsewhere an unknown value keeps its key and is
  // null.
  if (t.failed) {
    test["step"] = Text(t.step);
    test["errno"] = Text(t.errname);
    test["reason"] = Text(t.reason);
  }
  return test;
}

Json Disk(const RunRecord& run) {
  Json disk = Json::object();
  disk["time_ns"] = Measured(run.disk_measured, run.disk_ns);
  disk["figure"] = Figure(run.disk_figure);
  disk["shown"] = Text(run.disk_shown);
  return disk;
}

}  // namespace

std::string RecordJson(const RunRecord& run) {
  Json record = Json::object();
  record["schema"] = kRecordSchema;
  record["version"] = Text(run.version);
  record["start"] = Text(run.start);
  record["exit"] = run.exit;
  record["status"] = StatusWord(run.status);
  record["mode"] = ModeWord(run.sync);
  record["host"] = Host(run.host);
  record["drive"] = Drive(run);
  Json fields = Json::array();
  // Trimmed while still code page 437, then converted. Text is not used here, and each field keeps
  // its place in the array, since position alone tells which one it is.
  for (const std::string& f : run.fields) fields.push_back(os::Cp437ToUtf8(TrimEnd(f)));
  record["fields"] = fields;
  record["cpu"] = Cpu(run);
  Json tests = Json::array();
  // Tests that never ran are written as well, so the array has kTestCount entries in every record.
  for (const TestRecord& t : run.tests) tests.push_back(Test(t));
  record["tests"] = tests;
  record["disk"] = Disk(run);
  // Offset 0 is a real one, that of a report starting a new file, so only the negative "none"
  // becomes null.
  record["report_offset"] = Measured(run.report_offset >= 0, run.report_offset);
  record["stopped_ns"] = Measured(run.stopped_ns.has_value(), run.stopped_ns.value_or(0));
  // Indent -1 puts everything on one line, and line ends inside strings are escaped, which keeps
  // one record to a line. With the default error handler, dump would throw on bytes that are not
  // UTF-8.
  return record.dump(-1, ' ', false, Json::error_handler_t::replace);
}

}  // namespace report
