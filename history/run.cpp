#include "history/run.h"

#include "history/start_time.h"

namespace history {

static_assert(std::size(kStateNames) == static_cast<std::size_t>(State::kUnreadable) + 1);

constexpr bool InStateOrder() {
  for (std::size_t i = 0; i < std::size(kStateNames); ++i)
    if (static_cast<std::size_t>(kStateNames[i].state) != i) return false;
  return true;
}
static_assert(InStateOrder(), "kStateNames is in the order of State");

std::optional<State> StateOfStatus(std::string_view status) {
  for (const StateName& s : kStateNames)
    if (s.recorded && status == s.word) return s.state;
  return std::nullopt;
}

Pool::Pool(bool look_up) : look_up_(look_up) { Add(std::string()); }

bool Pool::Found(std::string_view text, TextId* id) const {
  *id = 0;
  if (text.empty()) return true;
  if (!look_up_) return false;
  auto found = index_.find(text);
  if (found == index_.end()) return false;
  *id = found->second;
  return true;
}

TextId Pool::Keep(std::string_view text) {
  TextId id;
  return Found(text, &id) ? id : Add(std::string(text));
}

TextId Pool::Keep(std::string&& text) {
  TextId id;
  return Found(text, &id) ? id : Add(std::move(text));
}

TextId Pool::Add(std::string&& text) {
  const std::string& kept = store_.emplace_back(std::move(text));
  auto id = static_cast<TextId>(texts_.size());
  texts_.push_back(&kept);
  if (look_up_) index_.emplace(std::string_view(kept), id);
  return id;
}

void Pool::Forget() {
  index_.clear();
  texts_.clear();
  store_.clear();
  latencies.clear();
  Add(std::string());
}

void Pool::Adopt(const Pool& from, Run& run) {
  ForEachText(run, [&](TextId& id) { id = Keep(from.Text(id)); });
  if (!run.has_latency) return;
  auto at = static_cast<std::uint32_t>(latencies.size());
  for (int n = 0; n < kTestCount; ++n) latencies.push_back(*LatencyOf(from, run, n));
  run.latency = at;
}

std::string StartText(const Pool& pool, const Run& run) {
  if (run.origin == Origin::kReport || !run.has_start) return std::string(pool.Text(run.start));
  return IsoTime(run.start_seconds, run.start_offset, run.start_utc);
}

std::string DateOf(const Pool& pool, const Run& run) {
  if (run.origin == Origin::kReport || !run.has_start) return std::string(pool.Text(run.date));
  return StartText(pool, run).substr(0, 10);
}

std::string TimeOf(const Pool& pool, const Run& run) {
  if (run.origin == Origin::kReport || !run.has_start) return std::string(pool.Text(run.time));
  return StartText(pool, run).substr(11, 8);
}

std::string LinesOf(const Run& run) {
  if (run.origin == Origin::kReport && run.first_line != run.last_line)
    return "lines " + std::to_string(run.first_line) + "-" + std::to_string(run.last_line);
  return "line " + std::to_string(run.fault_line);
}

}  // namespace history
