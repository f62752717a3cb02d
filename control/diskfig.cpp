#include "control/phases.h"

namespace control {

void DSKFIG() {}

}  // namespace control
