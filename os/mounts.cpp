// Reading a mount table in the format of /proc/self/mountinfo:
//   36 35 98:0 /root /mnt/point rw,noatime master:1 - ext4 /dev/sda1 rw
// the mount point is the fifth field and the mount's options the sixth;
// after the lone "-" come the type, the source and the super block's
// options. Spaces, tabs, newlines and backslashes in them are written as
// three-digit octal escapes.
#include <string>
#include <string_view>
#include <vector>

#include "os/sysinfo.h"

namespace os {

namespace {

constexpr std::size_t kPointField = 4;
constexpr std::size_t kOptionsField = 5;
constexpr std::size_t kFirstOptional = 6;

bool IsOctal(char c) { return c >= '0' && c <= '7'; }

std::vector<std::string_view> Fields(std::string_view line) {
  std::vector<std::string_view> fields;
  std::size_t at = 0;
  while (at <= line.size()) {
    std::size_t space = line.find(' ', at);
    if (space == std::string_view::npos) space = line.size();
    if (space > at) fields.push_back(line.substr(at, space - at));
    at = space + 1;
  }
  return fields;
}

// Whether `point` is `path` or a directory above it.
bool Holds(std::string_view point, std::string_view path) {
  if (point == "/") return !path.empty() && path[0] == '/';
  if (path.substr(0, point.size()) != point) return false;
  return path.size() == point.size() || path[point.size()] == '/';
}

}  // namespace

std::string UnescapeMountField(std::string_view field) {
  std::string out;
  out.reserve(field.size());
  for (std::size_t i = 0; i < field.size(); ++i) {
    if (field[i] == '\\' && i + 3 < field.size() && IsOctal(field[i + 1]) && IsOctal(field[i + 2]) &&
        IsOctal(field[i + 3])) {
      out.push_back(static_cast<char>(((field[i + 1] - '0') << 6) | ((field[i + 2] - '0') << 3) |
                                      (field[i + 3] - '0')));
      i += 3;
    } else {
      out.push_back(field[i]);
    }
  }
  return out;
}

MountInfo FindMount(std::string_view table, std::string_view path) {
  MountInfo best;
  bool found = false;
  std::size_t at = 0;
  while (at < table.size()) {
    std::size_t end = table.find('\n', at);
    if (end == std::string_view::npos) end = table.size();
    std::vector<std::string_view> f = Fields(table.substr(at, end - at));
    at = end + 1;
    std::size_t dash = kFirstOptional;
    while (dash < f.size() && f[dash] != "-") ++dash;
    if (dash + 2 >= f.size()) continue;  // not a mount line
    std::string point = UnescapeMountField(f[kPointField]);
    if (!Holds(point, path) || (found && point.size() < best.point.size())) continue;
    best = MountInfo{point, UnescapeMountField(f[dash + 1]), UnescapeMountField(f[dash + 2]),
                     UnescapeMountField(f[kOptionsField]),
                     dash + 3 < f.size() ? UnescapeMountField(f[dash + 3]) : std::string()};
    found = true;
  }
  return best;
}

}  // namespace os
