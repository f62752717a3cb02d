#include "control/fields.h"

#include <cstddef>
#include <cstring>

namespace control {

char DRIVE;
FileSystemInfo file_system_info;
char SYSTYP[38];
char DRVTYP[39];
char CTLTYP[34];
char CNAME[37];
char REM1[42];
char REM2[51];
char REM3[51];

static_assert(offsetof(FileSystemInfo, SECSIZ) + sizeof(USHORT) == kFileSystemInfoSize, "the system's layout");

void ResetFields() {
  DRIVE = 'C';
  file_system_info = FileSystemInfo{};
  std::memset(SYSTYP, ' ', sizeof SYSTYP);
  std::memset(DRVTYP, ' ', sizeof DRVTYP);
  std::memset(CTLTYP, ' ', sizeof CTLTYP);
  std::memset(CNAME, ' ', sizeof CNAME);
  std::memset(REM1, ' ', sizeof REM1);
  std::memset(REM2, ' ', sizeof REM2);
  std::memset(REM3, ' ', sizeof REM3);
}

}  // namespace control
