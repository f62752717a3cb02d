#include "history/groups.h"

#include "report/record.h"

namespace history {

Group GroupOf(const Pool& pool, const Run& run) {
  Group g;
  g.record = run.origin == Origin::kRecord;
  g.has_mode = run.has_mode;
  g.sync = run.has_mode && run.sync;
  g.in_memory = run.in_memory;
  g.record_times_with_open = run.record_times_with_open;
  if (!g.record) {
    if (run.input < pool.inputs.size()) g.input = pool.inputs[run.input];
    // A letter typed in lower case names the same drive.
    g.drive = run.drive >= 'a' && run.drive <= 'z' ? static_cast<char>(run.drive - 'a' + 'A') : run.drive;
    return g;
  }
  g.host = pool.Text(run.host);
  if (run.disk_model) {
    g.disk = pool.Text(run.disk_model);
    return g;
  }
  // The file system tested: its type and what it is mounted from, which
  // for a file system without a device (tmpfs) is its type again.
  std::string_view fs = pool.Text(run.fs), device = pool.Text(run.device);
  g.disk = fs;
  if (!device.empty() && device != fs) g.disk += (fs.empty() ? "" : " on ") + std::string(device);
  return g;
}

Group ComparedGroupOf(const Pool& pool, const Run& run) {
  Group g = GroupOf(pool, run);
  g.input.clear();
  return g;
}

std::string GroupName(const Group& g) {
  std::string name;
  if (g.record) {
    name = g.host.empty() ? "host not known" : g.host;
  } else {
    name = g.input.empty() ? "reports" : "reports of " + g.input;
    if (g.drive) name += std::string(", drive ") + g.drive;
  }
  name += ", ";
  name += g.has_mode ? report::ModeWord(g.sync) : "mode not known";
  if (g.record) name += ", " + (g.disk.empty() ? std::string("disk not known") : g.disk);
  if (g.in_memory) name += ", in memory";
  if (g.record_times_with_open) name += ", record times with open and close";
  return name;
}

}  // namespace history
