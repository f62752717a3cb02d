// The four screen templates, each written whole with one SENDIT.
#pragma once

#include "console/messages.h"

namespace console {

Text MSG01A();  // background
Text MSG10A();  // test description box
Text MSG11A();  // eraser of the box area
Text MSG05A();  // results box

}  // namespace console
