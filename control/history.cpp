#include <cstdio>

#include "control/options.h"

namespace control {

int HISTORY(const OPTIONS&) {
  std::fputs("vorla: --history is not built yet\n", stderr);
  return 1;
}

}  // namespace control
