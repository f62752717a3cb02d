#include "report/history.h"
#include "control/options.h"
#include "report/report.h"

namespace control {

// The bars are for a person at a terminal.
int ListHistory(const Options& options) {
  std::uint16_t type = 0, attribute = 0;
  bool terminal = os::DosQHandType(os::kStdout, &type, &attribute) == os::kNoError &&
                  type == os::HANDTYPE_DEVICE && attribute == os::DEVATTR_CONSOLE;
  report::HistoryOptions h{options.history ? options.history : report::LOGNAM, options.csv,
                           terminal && !options.csv};
  return report::PrintHistory(h, stdout, stderr);
}

}  // namespace control
