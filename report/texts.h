// The report's fixed texts, each written at exactly its length.
#pragma once

#include "build_info.h"
#include "console/messages.h"

namespace report {

using console::MakeText;
using console::Text;

inline constexpr Text MSG02A = MakeText("\r\n");
inline constexpr Text MSG20A =
    MakeText("UVO Disk Subsystem Performance Test\r\n" VORLA_NOTICE "\r\n" VORLA_ADDRESS
             "\r\n"
             "\r\n");
inline constexpr Text MSG21A =
    MakeText("--------------------------------------------------------------------------------\r\n");
inline constexpr Text MSG22A = MakeText("Date: ");
inline constexpr Text MSG23A = MakeText("   Time: ");
inline constexpr Text MSG24A = MakeText("   Operating System: ");
inline constexpr Text MSG26A = MakeText("Test System: ");
inline constexpr Text MSG27A = MakeText("   Drive: ");
inline constexpr Text MSG28A = MakeText("Drive Type: ");
inline constexpr Text MSG29A = MakeText("Controller Type: ");
inline constexpr Text MSG30A = MakeText("Test Conducted by: ");
inline constexpr Text MSG31A = MakeText("Remarks: ");
inline constexpr Text MSG32A = MakeText("CPU Performance (relative to 8 MHz 80286): ");
inline constexpr Text MSG33A = MakeText("\r\n      Write Test\r\nRec Size  Records  msec\r\n");
inline constexpr Text MSG34A = MakeText("1         3,000    ");
inline constexpr Text MSG35A = MakeText("10        2,000    ");
inline constexpr Text MSG36A = MakeText("100       1,000    ");
inline constexpr Text MSG37A = MakeText("1,000     300      ");
inline constexpr Text MSG38A = MakeText("10,000    100      ");
inline constexpr Text MSG39A = MakeText("\r\n       Read Test\r\nRec Size  Records  msec\r\n");
inline constexpr Text MSG40A = MakeText("\r\nDisk Subsystem Performance (relative to type 1): ");

// Lines beyond the layout. A run cut short ends its report with kCutShortText and
// the reason ("interrupted (SIGINT)", "keyboard input ended"); a run that
// measured the device rather than the cache says so after the last row.
inline constexpr Text kCutShortText = MakeText("Run cut short: ");
// A time not measured, shown and reported in its six characters; the disk
// line of a run whose tests did not all run; the middle of a failure line
// ("VORLA003.TMP: write failed: No space left on device").
inline constexpr Text kFailedText = MakeText("failed");
inline constexpr Text kNotRatedText = MakeText("not rated (a disk test failed)");
// ... and of a run stopped during its disk tests, whose times include the stop.
inline constexpr Text kNotRatedStoppedText = MakeText("not rated (the run was stopped)");
// The same where a figure stands, in its few columns (the screen has seven
// before the box frame).
inline constexpr Text kNotRatedShort = MakeText("n/a");
// The start of the line that says the run was stopped in a timed phase,
// and its end ("the run was stopped for 10.0 s during the disk tests: its
// times include that").
inline constexpr Text kStoppedText = MakeText("the run was stopped");
inline constexpr Text kStopIncludedText = MakeText(": its times include that");
inline constexpr Text kStepFailedText = MakeText(" failed: ");
inline constexpr Text kSyncModeText = MakeText("Mode: synchronous writes, cold reads\r\n");
// On a file system that keeps its files in memory the device mode measures
// no device: the mode line says so after kModeNoteText (before its line
// end), and row 25 before the tests.
inline constexpr Text kModeNoteText = MakeText("; ");
inline constexpr Text kInMemoryText = MakeText("the drive is in memory: not a device figure");
// The lines of each phase's times that follow it, one per test and phase:
// their starts, then the rest as printf formats of the record size, the
// times (report::ShortDuration) and, for the reads, what the device
// delivered to them.
inline constexpr Text kWriteTimesText = MakeText("Write times, ");
inline constexpr Text kReadTimesText = MakeText("Read times, ");
inline constexpr char kWriteTimesFormat[] =
    "%s-byte records: create %s; synchronous writes median %s, 99%% %s, 99.9%% %s, max %s; close %s";
inline constexpr char kReadTimesFormat[] =
    "%s-byte records: open %s; first read %s; reads of a cold file with readahead median %s, 99%% %s, "
    "99.9%% %s, max %s; close and delete %s; %s";
inline constexpr char kFromDeviceFormat[] = "%s bytes from the device";
inline constexpr char kNothingFromDeviceText[] = "nothing from the device";
inline constexpr char kDeviceNotKnownText[] = "bytes from the device not known";
// The starts of the lines an earlier version wrote there, which reports
// still hold ("Write latency, 1-byte records: median 142 us, ...").
inline constexpr Text kEarlierWriteLatencyText = MakeText("Write latency, ");
inline constexpr Text kEarlierReadLatencyText = MakeText("Read latency, ");

}  // namespace report
