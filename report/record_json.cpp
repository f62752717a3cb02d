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
#include "report/record_keys.h"

namespace report {

namespace {

using Json = nlohmann::ordered_json;
namespace key = record_key;

// An unknown text becomes null instead of "", so its key stays in the record and a reader can tell
// that there was nothing to say.
Json Text(const std::string& s) { return s.empty() ? Json() : Json(s); }
// For figures where zero can only mean not known, such as the number of CPUs or a block size.
// Where zero is a real value, use Measured.
Json Count(std::uint64_t n) { return n == 0 ? Json() : Json(n); }
// The flag decides, not the value: a measured 0 is written as 0, where Count would make it null.
// Both arguments are evaluated before the call, so a caller with an optional must pass value_or,
// not a bare dereference; the fallback never reaches the record.
template <typename T>
Json Measured(bool measured, T value) {
  return measured ? Json(value) : Json();
}
// Writes the exact figure as a number; the rounded text of the screen goes separately under the
// shown key.
Json Figure(const std::optional<double>& figure) { return figure ? Json(*figure) : Json(); }

Json Host(const os::HostInfo& h) {
  Json kernel = Json::object();
  kernel[key::kSysname] = Text(h.sysname);
  kernel[key::kRelease] = Text(h.release);
  kernel[key::kMachine] = Text(h.machine);
  Json host = Json::object();
  host[key::kName] = Text(h.name);
  host[key::kKernel] = kernel;
  host[key::kCpuModel] = Text(h.cpu);
  host[key::kCpus] = Count(h.cpus);
  host[key::kMemoryBytes] = Count(h.memory);
  return host;
}

// Keeps the order of the list given. An empty list yields [], which Drive keeps apart from null: a
// block device without known disks against no block device at all.
Json Disks(const std::vector<os::BlockDisk>& disks) {
  Json all = Json::array();
  for (const os::BlockDisk& d : disks) {
    Json disk = Json::object();
    disk[key::kName] = Text(d.name);
    disk[key::kModel] = Text(d.model);
    disk[key::kVendor] = Text(d.vendor);
    disk[key::kSizeBytes] = Measured(d.size_bytes.has_value(), d.size_bytes.value_or(0));
    // Three outcomes: true, false, and null when the system did not tell. Testing the value alone
    // would turn not known into false.
    disk[key::kRotational] = Measured(d.rotational.has_value(), d.rotational.value_or(false));
    disk[key::kLogicalBlockBytes] = Count(d.logical_block_bytes);
    disk[key::kPhysicalBlockBytes] = Count(d.physical_block_bytes);
    disk[key::kScheduler] = Text(d.scheduler);
    all.push_back(disk);
  }
  return all;
}

Json Drive(const RunRecord& run) {
  const os::DriveInfo& d = run.drive;
  Json drive = Json::object();
  // The letter is a single char with no terminator, hence the view of length 1. It is converted
  // because a code page 437 byte above 0x7F is not valid UTF-8 by itself.
  drive[key::kLetter] = os::Cp437ToUtf8(std::string_view(&run.drive_letter, 1));
  drive[key::kPath] = Text(d.path);
  drive[key::kFs] = Text(d.fs);
  drive[key::kInMemory] = Measured(d.has_in_memory, d.in_memory);
  drive[key::kDevice] = Text(d.device);
  drive[key::kFreeBytes] = Measured(d.has_free, d.free);
  drive[key::kMountOptions] = Text(d.mount_options);
  drive[key::kFsOptions] = Text(d.fs_options);
  drive[key::kBlockDevice] = Text(d.block_device);
  // No block device (tmpfs, overlay, NFS): no disks to tell of.
  drive[key::kDisks] = d.block_device.empty() ? Json() : Disks(d.disks);
  return drive;
}

// The three values are independent: a loop time can be present while the figure is null, where
// none is defined.
Json Cpu(const RunRecord& run) {
  Json cpu = Json::object();
  cpu[key::kLoopNs] = Measured(run.cpu_measured, run.cpu_loop_ns);
  cpu[key::kFigure] = Figure(run.cpu_figure);
  cpu[key::kShown] = Text(run.cpu_shown);
  return cpu;
}

// A phase without record times gives null, not an object of zeros. The read flag decides whether
// the device_bytes key exists at all; in a read phase it is null when not known, so a missing key
// and a null differ. Of the phase's values only sum_ns is left out.
Json Latency(const std::optional<LatencyRecord>& l, bool read) {
  if (!l) return Json();
  Json latency = Json::object();
  latency[key::kCount] = l->count;
  latency[key::kMinNs] = l->min_ns;
  latency[key::kMeanNs] = l->mean_ns;
  latency[key::kP50Ns] = l->p50_ns;
  latency[key::kP90Ns] = l->p90_ns;
  latency[key::kP99Ns] = l->p99_ns;
  latency[key::kP999Ns] = l->p999_ns;
  latency[key::kMaxNs] = l->max_ns;
  Json buckets = Json::array();
  // Each bucket is a bare triple, low, high and count, to keep the line short: 3 records from 512
  // up to but not including 640 ns become [512,640,3]. A reader goes by position, so the order
  // must stay.
  for (const LatencyRecord::Bucket& b : l->buckets)
    buckets.push_back(Json::array({b.low_ns, b.high_ns, b.count}));
  latency[key::kBuckets] = buckets;
  latency[key::kOpenNs] = l->open_ns;
  latency[key::kFirstNs] = l->first_ns;
  latency[key::kCloseNs] = l->close_ns;
  if (read) latency[key::kDeviceBytes] = Measured(l->device_bytes.has_value(), l->device_bytes.value_or(0));
  return latency;
}

// Each phase stands by its own flag: when the write was measured and the read failed, write_ns and
// write_ms hold numbers, read_ns and read_ms are null, and the status is failed.
Json Test(const TestRecord& t) {
  Json test = Json::object();
  test[key::kSize] = t.size;
  test[key::kRecords] = t.records;
  test[key::kWriteNs] = Measured(t.write_measured, t.write_ns);
  test[key::kReadNs] = Measured(t.read_measured, t.read_ns);
  test[key::kWriteMs] = Measured(t.write_measured, t.write_ms);
  test[key::kReadMs] = Measured(t.read_measured, t.read_ms);
  test[key::kWriteLatency] = Latency(t.write_latency, false);
  test[key::kReadLatency] = Latency(t.read_latency, true);
  // A test the run was cut short in has neither finished nor failed.
  bool ok = !t.failed && t.write_measured && t.read_measured;
  // Failure is looked at first, so a test whose delete step failed is failed even with both times
  // measured. Every branch is wrapped in Json to give the conditional one type.
  test[key::kTestStatus] = t.failed ? Json(key::kTestFailed) : ok ? Json(key::kTestOk) : Json();
  // These keys exist only in a failed test, unlike the others, which are null when empty; a reader
  // must allow for their absence.
  if (t.failed) {
    test[key::kStep] = Text(t.step);
    test[key::kErrno] = Text(t.errname);
    test[key::kReason] = Text(t.reason);
  }
  return test;
}

// A measured time can stand beside a null figure, where the run was not rated.
Json Disk(const RunRecord& run) {
  Json disk = Json::object();
  disk[key::kTimeNs] = Measured(run.disk_measured, run.disk_ns);
  disk[key::kFigure] = Figure(run.disk_figure);
  disk[key::kShown] = Text(run.disk_shown);
  return disk;
}

}  // namespace

// The keys set here are present whatever the run got done, so the line of a run cut short has the
// same top level as a complete one, with null in the gaps.
std::string RecordJson(const RunRecord& run) {
  Json record = Json::object();
  record[key::kSchema] = kRecordSchema;
  record[key::kVersion] = Text(run.version);
  record[key::kStart] = Text(run.start);
  record[key::kExit] = run.exit;
  record[key::kStatus] = StatusWord(run.status);
  record[key::kMode] = ModeWord(run.sync);
  record[key::kHost] = Host(run.host);
  record[key::kDrive] = Drive(run);
  Json fields = Json::array();
  // Converted before the dump, which takes strings for UTF-8 and would replace the code page's
  // upper half with U+FFFD. Empty fields are pushed too, since a field is known only by its
  // position.
  for (const std::string& f : run.fields) fields.push_back(os::Cp437ToUtf8(FieldText(f)));
  record[key::kFields] = fields;
  record[key::kCpu] = Cpu(run);
  Json tests = Json::array();
  // Goes over the whole table, so a test that was never reached still has its entry, with null
  // times and status, and the positions match between runs.
  for (const TestRecord& t : run.tests) tests.push_back(Test(t));
  record[key::kTests] = tests;
  record[key::kDisk] = Disk(run);
  // Offset 0 is real, a report at the start of a new file, so the test is for negative values; -1
  // becomes null.
  record[key::kReportOffset] = Measured(run.report_offset >= 0, run.report_offset);
  record[key::kStoppedNs] = Measured(run.stopped_ns.has_value(), run.stopped_ns.value_or(0));
  // Indent -1 keeps everything on one line, and line ends inside strings are escaped, so one
  // record stays one line. The false leaves non-ASCII characters as UTF-8. The library's default
  // handler would throw on an invalid byte; replace keeps the record.
  return record.dump(-1, ' ', false, Json::error_handler_t::replace);
}

}  // namespace report
