#include "console/templates.h"

namespace console {

TEXT MSG01A() { return TEXT{"", 0}; }
TEXT MSG10A() { return TEXT{"", 0}; }
TEXT MSG11A() { return TEXT{"", 0}; }
TEXT MSG05A() { return TEXT{"", 0}; }

}  // namespace console
