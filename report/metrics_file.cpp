// Writing the metrics file: replaced whole, so that the exporter finds
// the old figures or the new ones.
#include "report/file_write.h"
#include "report/metrics.h"

namespace report {

std::uint16_t WriteMetrics(const char* path, const RunRecord& run, char* why, std::size_t size) {
  return ReplaceWithText(path, MetricsText(run), why, size);
}

std::uint16_t WriteMetrics(const char* path, const os::OutputPlan& plan, const RunRecord& run, char* why,
                           std::size_t size) {
  return WriteByPlan(path, plan, MetricsText(run), why, size);
}

}  // namespace report
