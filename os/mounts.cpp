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

namespace {

// Each mount line of the table in turn, its fields split: f(fields, dash),
// the lone "-" at fields[dash]; f returns false to stop.
template <typename F>
void ForEachMount(std::string_view table, F&& f) {
  std::size_t at = 0;
  while (at < table.size()) {
    std::size_t end = table.find('\n', at);
    if (end == std::string_view::npos) end = table.size();
    std::vector<std::string_view> fields = Fields(table.substr(at, end - at));
    at = end + 1;
    std::size_t dash = kFirstOptional;
    while (dash < fields.size() && fields[dash] != "-") ++dash;
    if (dash + 2 >= fields.size()) continue;  // not a mount line
    if (!f(fields, dash)) return;
  }
}

MountInfo MountOf(const std::vector<std::string_view>& f, std::size_t dash) {
  return MountInfo{UnescapeMountField(f[kPointField]), UnescapeMountField(f[dash + 1]),
                   UnescapeMountField(f[dash + 2]), UnescapeMountField(f[kOptionsField]),
                   dash + 3 < f.size() ? UnescapeMountField(f[dash + 3]) : std::string()};
}

}  // namespace

MountInfo FindMount(std::string_view table, std::string_view path) {
  MountInfo best;
  bool found = false;
  ForEachMount(table, [&](const std::vector<std::string_view>& f, std::size_t dash) {
    std::string point = UnescapeMountField(f[kPointField]);
    if (Holds(point, path) && !(found && point.size() < best.point.size())) {
      best = MountOf(f, dash);
      found = true;
    }
    return true;
  });
  return best;
}

MountInfo FindMountById(std::string_view table, long id) {
  MountInfo mount;
  const std::string wanted = std::to_string(id);
  ForEachMount(table, [&](const std::vector<std::string_view>& f, std::size_t dash) {
    if (f[0] != wanted) return true;
    mount = MountOf(f, dash);
    return false;
  });
  return mount;
}

}  // namespace os
