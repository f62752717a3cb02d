#include "disktest/test_setup.h"

#include <cstring>

#include "report/texts.h"

namespace disktest {

namespace {

// Each on lines of its own: the reads of one test must not contend with
// another's records.
alignas(64) unsigned char REC1[1];
alignas(64) unsigned char REC2[10];
alignas(64) unsigned char REC3[100];
alignas(64) unsigned char REC4[1000];
alignas(64) unsigned char REC5[10000];

}  // namespace

bool device_mode = false;
bool drive_in_memory = false;

const TestSetup kTests[kTestCount] = {
    {REC1, 1, 3000, 3000, 0x0D20, 0x0D3B, 0x02, report::MSG34A},
    {REC2, 10, 2000, 20000, 0x0E20, 0x0E3B, 0x04, report::MSG35A},
    {REC3, 100, 1000, 100000, 0x0F20, 0x0F3B, 0x08, report::MSG36A},
    {REC4, 1000, 300, 300000, 0x1020, 0x103B, 0x10, report::MSG37A},
    {REC5, 10000, 100, 1000000, 0x1120, 0x113B, 0x20, report::MSG38A},
};

void ClearRecords() {
  for (const TestSetup& t : kTests) std::memset(t.buffer, 0, t.record_size);
}

}  // namespace disktest
