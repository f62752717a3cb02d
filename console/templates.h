// The four screen templates, each written whole with one SENDIT.
#pragma once

#include "console/messages.h"

namespace console {

TEXT MSG01A();  // background
TEXT MSG10A();  // test description box
TEXT MSG11A();  // eraser of the box area
TEXT MSG05A();  // results box

}  // namespace console
