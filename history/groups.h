// Which runs may be compared with each other: the one place that decides
// it, for the closing medians, the bars, the picture's series and any
// comparison of two sets of runs. Runs compare when one host measured
// one disk in one mode; a drive in memory measures no device and is a
// group of its own. A report names no host and no disk: its runs compare
// with the reports of the same file, drive and mode only, and never with
// a record's, whose figures are exact where a report's are the fields'
// last digits.
#pragma once

#include <compare>
#include <string>

#include "history/run.h"

namespace history {

struct Group {
  bool record = false;     // runs of records; else of the reports of one file
  std::string host;        // a record's node name
  std::string disk;        // a record's: its disk model, else its file system and device
  std::string input;       // a report's: the file it is in
  char drive = 0;          // a report's: the drive letter
  bool has_mode = false;   // whether the runs said their mode
  bool sync = false;       // measured the device (--sync) rather than the cache
  bool in_memory = false;  // on a file system in memory: no device under it
  // A record's device-mode record times with the phase's open and close
  // in its first and last ones, as records once kept them: percentiles
  // of other times than a newer record's.
  bool record_times_with_open = false;

  auto operator<=>(const Group&) const = default;
};

// The group of a run, its texts from pool.
Group GroupOf(const Pool& pool, const Run& run);

// The group of a run in a comparison of two sets of runs that the user
// names (--compare): as GroupOf, but a report's without the file it is in,
// which stands for the machine within one set only (the two sets are
// mostly a file each).
Group ComparedGroupOf(const Pool& pool, const Run& run);

// The group as people read it, such as "alpha, sync, WDC Blue",
// "alpha, sync, tmpfs, in memory", "alpha, sync, WDC Blue, record times
// with open and close", "reports of VORLA.LOG, drive C, cached" or,
// compared, "reports, drive C, cached" (UTF-8 from the inputs: escaped
// where it goes to a terminal).
std::string GroupName(const Group& group);

}  // namespace history
