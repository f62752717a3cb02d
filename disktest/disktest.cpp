#include "disktest/disktest.h"

#include <cstring>

#include "disktest/tdata.h"

namespace disktest {

TDATA TDATAS[5];

void TSTINI() {
  for (int i = 0; i < 5; ++i) {
    TDATAS[i] = TDATA{};
    std::memcpy(TDATAS[i].FNM, "C:VORLA001.TMP", 15);
    TDATAS[i].FNM[9] = static_cast<char>('1' + i);
  }
}
void DSKTST() {}
bool TSTBAD() { return false; }

}  // namespace disktest
