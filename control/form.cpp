#include "control/phases.h"

namespace control {

void FORM() {}

}  // namespace control
