// The words of the record's JSON (its `schema`): the key names and the
// fixed values, written by record_json.cpp and read back by the history.
// doc/record.md describes each one.
#pragma once

namespace report::record_key {

// The run.
inline constexpr char kSchema[] = "schema";
inline constexpr char kVersion[] = "version";
inline constexpr char kStart[] = "start";
inline constexpr char kExit[] = "exit";
inline constexpr char kStatus[] = "status";
inline constexpr char kMode[] = "mode";
inline constexpr char kHost[] = "host";
inline constexpr char kDrive[] = "drive";
inline constexpr char kFields[] = "fields";
inline constexpr char kCpu[] = "cpu";
inline constexpr char kTests[] = "tests";
inline constexpr char kDisk[] = "disk";
inline constexpr char kReportOffset[] = "report_offset";
inline constexpr char kStoppedNs[] = "stopped_ns";

// host
inline constexpr char kName[] = "name";  // also a disk's
inline constexpr char kKernel[] = "kernel";
inline constexpr char kSysname[] = "sysname";
inline constexpr char kRelease[] = "release";
inline constexpr char kMachine[] = "machine";
inline constexpr char kCpuModel[] = "cpu";
inline constexpr char kCpus[] = "cpus";
inline constexpr char kMemoryBytes[] = "memory_bytes";

// drive, and each of its disks
inline constexpr char kLetter[] = "letter";
inline constexpr char kPath[] = "path";
inline constexpr char kFs[] = "fs";
inline constexpr char kInMemory[] = "in_memory";
inline constexpr char kDevice[] = "device";
inline constexpr char kFreeBytes[] = "free_bytes";
inline constexpr char kMountOptions[] = "mount_options";
inline constexpr char kFsOptions[] = "fs_options";
inline constexpr char kBlockDevice[] = "block_device";
inline constexpr char kDisks[] = "disks";
inline constexpr char kModel[] = "model";
inline constexpr char kVendor[] = "vendor";
inline constexpr char kSizeBytes[] = "size_bytes";
inline constexpr char kRotational[] = "rotational";
inline constexpr char kLogicalBlockBytes[] = "logical_block_bytes";
inline constexpr char kPhysicalBlockBytes[] = "physical_block_bytes";
inline constexpr char kScheduler[] = "scheduler";

// cpu and disk
inline constexpr char kLoopNs[] = "loop_ns";
inline constexpr char kTimeNs[] = "time_ns";
inline constexpr char kFigure[] = "figure";
inline constexpr char kShown[] = "shown";

// each test
inline constexpr char kSize[] = "size";
inline constexpr char kRecords[] = "records";
inline constexpr char kWriteNs[] = "write_ns";
inline constexpr char kReadNs[] = "read_ns";
inline constexpr char kWriteMs[] = "write_ms";
inline constexpr char kReadMs[] = "read_ms";
inline constexpr char kWriteLatency[] = "write_latency";
inline constexpr char kReadLatency[] = "read_latency";
inline constexpr char kTestStatus[] = "status";
inline constexpr char kStep[] = "step";
inline constexpr char kErrno[] = "errno";
inline constexpr char kReason[] = "reason";

// a phase's record times
inline constexpr char kCount[] = "count";
inline constexpr char kMinNs[] = "min_ns";
inline constexpr char kMeanNs[] = "mean_ns";
inline constexpr char kP50Ns[] = "p50_ns";
inline constexpr char kP90Ns[] = "p90_ns";
inline constexpr char kP99Ns[] = "p99_ns";
inline constexpr char kP999Ns[] = "p999_ns";
inline constexpr char kMaxNs[] = "max_ns";
inline constexpr char kBuckets[] = "buckets";
inline constexpr char kOpenNs[] = "open_ns";
inline constexpr char kFirstNs[] = "first_ns";
inline constexpr char kCloseNs[] = "close_ns";
inline constexpr char kDeviceBytes[] = "device_bytes";  // the read phase's only

// A test's status: both phases measured, or a step failed. A test the run
// was cut short in has none (null).
inline constexpr char kTestOk[] = "ok";
inline constexpr char kTestFailed[] = "failed";

}  // namespace report::record_key
