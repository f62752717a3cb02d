#include "control/showlog.h"

#include "console/output.h"
#include "report/report.h"

namespace control {

namespace {

SHOWN* CAPTUR = nullptr;

void KEEP(const char* bytes, unsigned short count) {
  if (!CAPTUR) return;
  for (unsigned short i = 0; i < count && CAPTUR->COUNT + 1u < sizeof CAPTUR->TEXT; ++i)
    CAPTUR->TEXT[CAPTUR->COUNT++] = bytes[i];
  CAPTUR->TEXT[CAPTUR->COUNT] = '\0';
}

}  // namespace

void SHWINI(SHOWN* into) {
  CAPTUR = into;
  if (into) {
    into->COUNT = 0;
    into->TEXT[0] = '\0';
  }
}

void SHOWLOG(os::ULONG value, os::USHORT width, os::USHORT position) {
  os::USHORT n = console::SHOWLJ(value, width, position);
  report::LOGIT(console::DBUF, n);
  KEEP(console::DBUF, n);
}

void SENDLOG(console::TEXT text) {
  console::SENDIT(text);
  report::LOGIT(text);
  KEEP(text.bytes, text.count);
}

}  // namespace control
