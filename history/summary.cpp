/*
 * Gathers the CPU and disk figures of listed runs by group, then prints a median and interquartile
 * range for each group with enough of them. Take files one run at a time, and Merge joins what two
 * summaries gathered. Print comes last: it works out the spreads from the stored figures, picks a
 * layout that fits the width, and ends with the small groups and the runs left out.
 */
#include "history/summary.h"

#include <algorithm>
#include <string>

#include "history/characters.h"
#include "os/terminal_text.h"
#include "report/grouped.h"
#include "report/spread.h"

namespace history {

namespace {

using report::Grouped;
using report::Spread;
using report::SpreadInPlace;

constexpr std::size_t kFewest = 3;  // runs for a median
constexpr std::size_t kIndent = 2;  // of a group's figures under its name

std::string Runs(std::size_t n) {
  return Grouped(static_cast<std::uint64_t>(n)) + (n == 1 ? " run" : " runs");
}

std::string Part(const char* what, const Spread& s, bool count) {
  std::string p =
      std::string(what) + " median " + Grouped(s.median, 2) + " (IQR " + Grouped(s.upper - s.lower, 2) + ")";
  if (count) p += " of " + Runs(s.count);
  return p;
}

bool Counted(const Run& run) {
  if (run.origin != Origin::kRecord || !IsRun(run.state)) return false;
  return run.state != State::kDamaged && run.state != State::kStopped && run.state != State::kInProgress;
}

}  // namespace

void Summary::Take(const Pool& pool, const Run& run) {
  // A run with neither figure must return before the lookup below, which would otherwise create an
  // empty group that Print counts as a small one.
  if (!Counted(run) || !(run.has_cpu || run.has_disk)) return;
  Figures& f = groups_[GroupOf(pool, run)];
  ++f.runs;
  if (run.has_cpu) f.cpu.push_back(run.cpu);
  if (run.has_disk) f.disk.push_back(run.disk);
}

void Summary::Merge(Summary&& other) {
  for (auto& [group, f] : other.groups_) {
    Figures& into = groups_[group];
    // Added on its own, since a run with only one of the figures makes either deque shorter than
    // the count of runs.
    into.runs += f.runs;
    into.cpu.insert(into.cpu.end(), f.cpu.begin(), f.cpu.end());
    into.disk.insert(into.disk.end(), f.disk.begin(), f.disk.end());
  }
  left_out_ += other.left_out_;
}

// A group on one line where it fits; else its name, then its figures
// indented, each on a line of its own where together they do not fit.
void Summary::Print(std::size_t width, std::FILE* out) {
  std::size_t small_groups = 0, small_runs = 0;
  const Group* small = nullptr;
  for (auto& [group, f] : groups_) {
    Spread c = SpreadInPlace(f.cpu), d = SpreadInPlace(f.disk);
    // Then the heading gives the count once; otherwise each part gives its own, as with five CPU
    // figures but three disk figures in five runs.
    bool each = c.count == f.runs && d.count == f.runs;  // both figures of every run
    std::vector<std::string> parts;
    if (c.count >= kFewest) parts.push_back(Part("CPU", c, !each));
    if (d.count >= kFewest) parts.push_back(Part("disk", d, !each));
    if (parts.empty()) {
      ++small_groups;
      small_runs += f.runs;
      // Points at a key of the map, which stays put while Print runs; used only when this is the
      // sole small group.
      small = &group;
      continue;
    }
    std::string head = os::TerminalSafe(GroupName(group));
    if (each) head += ": " + Runs(f.runs);
    std::string all = parts[0];
    for (std::size_t i = 1; i < parts.size(); ++i) all += ", " + parts[i];
    // The 2 is for the colon and space. At width 80, a head of 30 and figures of 60 need 92, so
    // the figures go below, where 62 columns suffice.
    if (Columns(head) + 2 + Columns(all) <= width) {
      PutLine(head + ": " + all, width, out);
      continue;
    }
    PutLine(head + ":", width, out);
    const std::string indent(kIndent, ' ');
    if (kIndent + Columns(all) <= width) {
      PutLine(indent + all, width, out);
      continue;
    }
    for (std::size_t i = 0; i < parts.size(); ++i)
      PutLine(indent + parts[i] + (i + 1 < parts.size() ? "," : ""), width, out);
  }
  if (small_groups == 1) {
    PutLine(os::TerminalSafe(GroupName(*small)) + ": " + Runs(small_runs) + ", too few for a median", width,
            out);
  } else if (small_groups > 1) {
    PutLine(Grouped(static_cast<std::uint64_t>(small_groups)) + " groups of fewer than " +
                std::to_string(kFewest) + " runs are not summarised (" + Runs(small_runs) + ")",
            width, out);
  }
  if (left_out_ > 0) {
    bool one = left_out_ == 1;
    PutLine(Runs(left_out_) + " cut short at the form " + (one ? "is" : "are") + " not listed; --all lists " +
                (one ? "it" : "them"),
            width, out);
  }
}

}  // namespace history
