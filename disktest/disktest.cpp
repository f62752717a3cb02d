#include "disktest/disktest.h"

namespace disktest {

void TSTINI() {}
void DSKTST() {}
bool TSTBAD() { return false; }

}  // namespace disktest
