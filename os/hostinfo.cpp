// The machine: kernel, processor and memory.
#include <sys/utsname.h>
#include <unistd.h>

#include <fstream>
#include <string>

#include "os/sysinfo.h"

namespace os {

namespace {

// Strips spaces and tabs at both ends; a string of nothing else gives "", caught before substr
// would be given npos as its start.
std::string Trim(const std::string& s) {
  std::size_t begin = s.find_first_not_of(" \t");
  if (begin == std::string::npos) return "";
  std::size_t end = s.find_last_not_of(" \t");
  return s.substr(begin, end - begin + 1);
}

// The first "model name" line; processors that have none give "".
std::string CpuModel() {
  std::ifstream in("/proc/cpuinfo");
  std::string line;
  while (std::getline(in, line)) {
    std::size_t colon = line.find(':');
    // The name is padded before the colon, so it is trimmed before comparing: "model name\t: X"
    // gives "X".
    if (colon != std::string::npos && Trim(line.substr(0, colon)) == "model name")
      return Trim(line.substr(colon + 1));
  }
  return "";
}

}  // namespace

HostInfo QueryHost() {
  HostInfo host;
  utsname u{};
  if (::uname(&u) == 0) {
    host.name = u.nodename;
    host.sysname = u.sysname;
    host.release = u.release;
    host.machine = u.machine;
  }
  host.cpu = CpuModel();
  long cpus = ::sysconf(_SC_NPROCESSORS_ONLN);
  // sysconf returns -1 on failure; the field then keeps its initial value.
  if (cpus > 0) host.cpus = static_cast<unsigned>(cpus);
  long pages = ::sysconf(_SC_PHYS_PAGES), page = ::sysconf(_SC_PAGE_SIZE);
  // Both factors are widened first, so the product is computed in 64 bits even where long has 32.
  if (pages > 0 && page > 0)
    host.memory = static_cast<std::uint64_t>(pages) * static_cast<std::uint64_t>(page);
  return host;
}

}  // namespace os
