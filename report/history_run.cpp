/*
 * Pools texts so that equal ones share an id, with id 0 the empty text.
 */
#include "report/history_run.h"

namespace report {

HistoryRuns::HistoryRuns() { Keep(""); }

TextId HistoryRuns::Keep(std::string_view text) {
  if (text.empty() && !texts_.empty()) return 0;
  auto found = index_.find(text);
  if (found != index_.end()) return found->second;
  // A deque growing at its end never moves its elements, so pointers and index_ views stay valid.
  const std::string& kept = store_.emplace_back(text);
  auto id = static_cast<TextId>(texts_.size());
  texts_.push_back(&kept);
  index_.emplace(std::string_view(kept), id);
  return id;
}

void HistoryRuns::ForgetTexts() {
  // Rows hold ids that clearing would break.
  if (!rows.empty()) return;
  index_.clear();
  texts_.clear();
  store_.clear();
  latencies.clear();
  Keep("");
}

}  // namespace report
