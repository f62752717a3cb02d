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
// The starts of the lines of record times that follow it
// ("Write latency, 1-byte records: median 142 us, ...").
inline constexpr Text kWriteLatencyText = MakeText("Write latency, ");
inline constexpr Text kReadLatencyText = MakeText("Read latency, ");

}  // namespace report
