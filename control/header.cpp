#include "control/phases.h"

namespace control {

void HEADER() {}

}  // namespace control
