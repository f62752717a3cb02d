#include "control/record.h"

namespace control {

const char* JSONFN = nullptr;

}  // namespace control
