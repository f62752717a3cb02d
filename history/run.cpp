/*
 * Backs the ids a run holds with text bytes in a pool, and makes the words shown for a run's start
 * and faults. Keep hands out an id, by look-up or through Add, and Adopt uses it to move a run
 * between pools. Ids and views hold only until Forget.
 */
#include "history/run.h"

#include <cstring>

#include "history/start_time.h"

namespace history {

static_assert(std::size(kStateNames) == static_cast<std::size_t>(State::kUnreadable) + 1);

// StateWord indexes kStateNames by the state's number, so a row out of place would give the wrong
// word.
constexpr bool InStateOrder() {
  for (std::size_t i = 0; i < std::size(kStateNames); ++i)
    if (static_cast<std::size_t>(kStateNames[i].state) != i) return false;
  return true;
}
static_assert(InStateOrder(), "kStateNames is in the order of State");

// A word whose row is not recorded, such as "damaged", gives none.
std::optional<State> StateOfStatus(std::string_view status) {
  for (const StateName& s : kStateNames)
    if (s.recorded && status == s.word) return s.state;
  return std::nullopt;
}

namespace {
constexpr std::size_t kBlock = 16384;
}

Pool::Pool(bool look_up) : look_up_(look_up) { texts_.emplace_back(); }

TextId Pool::Add(std::string_view text) {
  char* at;
  if (text.size() > kBlock / 4) {
    // A long text takes a block of its own; the open block stays open.
    blocks_.emplace_back(new char[text.size()]);
    at = blocks_.back().get();
  } else {
    // What is left of the old block, under 4096 bytes, stays unused.
    if (text.size() > left_) {
      blocks_.emplace_back(new char[kBlock]);
      free_ = blocks_.back().get();
      left_ = kBlock;
    }
    at = free_;
    free_ += text.size();
    left_ -= text.size();
  }
  std::memcpy(at, text.data(), text.size());
  auto id = static_cast<TextId>(texts_.size());
  texts_.emplace_back(at, text.size());
  // The key views the pool's own copy, so it outlives the caller's text.
  if (look_up_) index_.emplace(texts_.back(), id);
  return id;
}

TextId Pool::Keep(std::string_view text) {
  if (text.empty()) return 0;
  if (look_up_) {
    auto found = index_.find(text);
    if (found != index_.end()) return found->second;
  }
  return Add(text);
}

void Pool::Forget() {
  index_.clear();
  // Id 0 stays, the empty text.
  texts_.resize(1);
  blocks_.clear();
  free_ = nullptr;
  left_ = 0;
  latencies.clear();
}

void Pool::Adopt(const Pool& from, Run& run) {
  ForEachText(run, [&](TextId& id) { id = Keep(from.Text(id)); });
  if (!run.has_latency) return;
  // Read before the copies go in: the index of the run's first one here. run.latency changes only
  // after the loop, since LatencyOf still needs it to find them in the other pool.
  auto at = static_cast<std::uint32_t>(latencies.size());
  for (int n = 0; n < kTestCount; ++n) latencies.push_back(*LatencyOf(from, run, n));
  run.latency = at;
}

StartTexts StartTextsOf(const Pool& pool, const Run& run, TimeRoom& room) {
  if (run.origin == Origin::kReport || !run.has_start)
    return {pool.Text(run.start), pool.Text(run.date), pool.Text(run.time)};
  std::string_view start = IsoTime(run.start_seconds, run.start_offset, run.start_utc, room);
  // From "2026-12-22T18:05:31+01:00" these cut "2026-12-22" and "18:05:31", views into room.
  return {start, start.substr(0, 10), start.substr(11, 8)};
}

std::string StartText(const Pool& pool, const Run& run) {
  TimeRoom room;
  // Copied, as room ends with the call.
  return std::string(StartTextsOf(pool, run, room).start);
}

std::string DateOf(const Pool& pool, const Run& run) {
  TimeRoom room;
  return std::string(StartTextsOf(pool, run, room).date);
}

std::string TimeOf(const Pool& pool, const Run& run) {
  TimeRoom room;
  return std::string(StartTextsOf(pool, run, room).time);
}

std::string LinesOf(const Run& run) {
  if (run.origin == Origin::kReport && run.first_line != run.last_line)
    return "lines " + std::to_string(run.first_line) + "-" + std::to_string(run.last_line);
  return "line " + std::to_string(run.fault_line);
}

std::string DamageOf(const Pool& pool, const Run& run) {
  return "line " + std::to_string(run.fault_line) + ": " + std::string(pool.Text(run.detail));
}

}  // namespace history
