// The processor timing loop and the CPU figure.
#pragma once

#include <optional>

namespace control {

// The loop body 500,000 times: 10,000 rounds of 50; on x86-64 as machine
// instructions (X86Loop), elsewhere as the portable body (PortableLoop), which
// every build compiles.
void CpuLoop();
void PortableLoop();
// Phase 6: the loop between TIME0 and TIME1.
void TimeCpu();
// Phase 7: the figure relative to an 8 MHz 80286, shown and reported.
void CpuFigure();
// The same figure exactly, for the record: the reference loop time over
// the loop time from the ns stamps; none for a loop time of 0.
std::optional<double> ExactCpuFigure();

}  // namespace control
