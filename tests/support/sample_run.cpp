/*
 * Builds a complete run record from constants, with no measuring and no clock read, so each call
 * gives equal values. LocalSeconds is separate and depends on the machine's time zone.
 */
#include "tests/support/sample_run.h"

#include <ctime>

namespace vtest {

report::RunRecord SampleRun() {
  report::RunRecord run;
  run.version = "1.1.0";
  run.start = "2026-12-22T18:05:31+01:00";
  // 17:05:31 UTC, as the text is an hour ahead; change both together.
  run.start_seconds = 1797959131;  // the start above
  run.end_seconds = 1797959133;
  run.exit = 0;
  run.status = report::RunStatus::kComplete;
  run.host = {"bench1", "Linux", "6.1.0", "x86_64", "Example CPU 3000", 8, 17'179'869'184};
  run.drive_letter = 'd';
  run.drive.path = "/srv/disk";
  run.drive.fs = "ext4";
  run.drive.has_in_memory = true;
  run.drive.device = "/dev/sda1";
  run.drive.free = 123'456'789;
  run.drive.has_free = true;
  run.drive.mount_options = "rw,noatime";
  run.drive.fs_options = "rw,errors=remount-ro";
  run.drive.block_device = "sda1";
  os::BlockDisk disk;
  disk.name = "sda";
  disk.model = "WDC \"Blue\"\x01";  // bytes from outside, escaped by the library
  disk.vendor = "ATA";
  disk.size_bytes = 1'000'204'886'016;
  disk.rotational = true;
  disk.logical_block_bytes = 512;
  disk.physical_block_bytes = 4096;
  disk.scheduler = "mq-deadline";
  run.drive.disks = {disk};
  // Needs a text for each of the kFieldCount entries: one left out would be a null pointer, which
  // a std::string cannot be assigned from.
  const char* texts[report::kFieldCount] = {"PC", "SSD", "NVMe", "M\x81ller", "", "two  words", "last"};
  for (int i = 0; i < report::kFieldCount; ++i) {
    run.fields[i] = texts[i];
    // Pads with blanks, so the empty field becomes all blanks; a text longer than its width would
    // be cut.
    run.fields[i].resize(report::kFieldWidths[i], ' ');  // as the report writes them
  }
  run.cpu_measured = true;
  run.cpu_loop_ns = 2'500'000'123;
  run.cpu_figure = 4.0;
  run.cpu_shown = "4.00";
  const unsigned sizes[5] = {1, 10, 100, 1000, 10000}, records[5] = {3000, 2000, 1000, 300, 100};
  for (int i = 0; i < 5; ++i) {
    report::TestRecord& t = run.tests[i];
    t.size = sizes[i];
    t.records = records[i];
    t.write_measured = t.read_measured = true;
    t.write_ns = 1'000'001u * static_cast<unsigned>(i + 1);
    t.read_ns = 700'003u * static_cast<unsigned>(i + 1);
    t.write_ms = static_cast<std::uint32_t>(i + 1);
    // Set apart from the nanoseconds, not computed from them: the first read has 0 ms beside
    // 700,003 ns, the last 4 ms beside 3,500,015 ns.
    t.read_ms = static_cast<std::uint32_t>(i);
  }
  run.disk_measured = true;
  run.disk_ns = 60'000'000'007;
  run.disk_figure = 2.2098;
  // The figure above rounded to three places; the two are set separately and must be kept in step.
  run.disk_shown = "2.210";
  run.report_offset = 4242;
  return run;
}

std::int64_t LocalSeconds(int year, int month, int day, int hour, int minute, int second) {
  std::tm tm{};
  tm.tm_year = year - 1900;
  tm.tm_mon = month - 1;
  tm.tm_mday = day;
  tm.tm_hour = hour;
  tm.tm_min = minute;
  tm.tm_sec = second;
  // Lets mktime work out whether summer time applies on that date; a fixed 0 or 1 could shift the
  // result by an hour.
  tm.tm_isdst = -1;
  return std::mktime(&tm);
}

}  // namespace vtest
