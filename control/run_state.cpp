/*
 * Defines the shared run state; stop_known holds until a stop goes untimed.
 */
#include "control/run_state.h"

namespace control {

std::atomic<int> phases_done{0};
std::atomic<bool> cpu_stopped{false}, disk_stopped{false}, stop_known{true};
std::atomic<std::uint64_t> stopped_ns{0};
std::string stop_lines;

}  // namespace control
