/*
 * Turns form fields into key presses, plays them through a whole run over a FaultBackend, and
 * hands back the log that run wrote.
 */
#include "tests/support/sample_report.h"

#include "tests/support/console_words.h"
#include "tests/support/test_backend.h"
#include "tests/support/whole_run.h"

namespace vtest {

// {"PC"} gives Enter, P, C, Enter; an empty field is a lone Enter.
std::vector<std::uint16_t> FormKeys(const std::vector<std::string>& fields) {
  std::vector<std::uint16_t> keys = {kEnter};
  for (const std::string& f : fields) {
    for (char c : f) keys.push_back(Ch(c));
    keys.push_back(kEnter);
  }
  return keys;
}

std::string WrittenReport(const std::vector<std::string>& fields, std::uint32_t step,
                          std::vector<Fault> faults) {
  TempDir dir;
  FaultBackend backend;
  backend.clockWorkers(0, {{Call::kOpen, step},
                           {Call::kWrite, step},
                           {Call::kRead, step},
                           {Call::kClose, step},
                           {Call::kDelete, step}});
  for (const Fault& f : faults) backend.fail(f);
  WholeRun(backend.test(), {FormKeys(fields)});
  return dir.read("VORLA.LOG");
}

// Each round moves just past the next newline: for "a\nb\nc" and k = 2 the cut is at 4, giving
// "a\nb\n". A text with fewer newlines comes back whole.
std::string Head(const std::string& text, int k) {
  std::size_t at = 0;
  for (int i = 0; i < k && at != std::string::npos; ++i) {
    at = text.find('\n', at);
    if (at != std::string::npos) ++at;
  }
  return at == std::string::npos ? text : text.substr(0, at);
}

}  // namespace vtest
