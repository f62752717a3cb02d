#include "os/drives.h"

#include <cstdio>
#include <cstdlib>
#include <cstring>

namespace os {

namespace {

bool IsLetter(char c) { return (c >= 'A' && c <= 'Z') || (c >= 'a' && c <= 'z'); }

char Upper(char c) { return c >= 'a' && c <= 'z' ? static_cast<char>(c - 'a' + 'A') : c; }

}  // namespace

bool DriveDirectory(char letter, char* dir, std::size_t size) {
  if (!IsLetter(letter)) return false;
  char variable[] = "VORLA_DRIVE_?";
  variable[sizeof variable - 2] = Upper(letter);
  const char* mapped = std::getenv(variable);
  const char* chosen = mapped && *mapped ? mapped : (Upper(letter) == 'C' ? "." : nullptr);
  if (!chosen) return false;
  int n = std::snprintf(dir, size, "%s", chosen);
  return n >= 0 && static_cast<std::size_t>(n) < size;
}

bool ResolveName(const char* name, char* path, std::size_t size) {
  if (IsLetter(name[0]) && name[1] == ':') {
    char dir[4096];
    if (!DriveDirectory(name[0], dir, sizeof dir)) return false;
    int n = std::snprintf(path, size, "%s/%s", dir, name + 2);
    return n >= 0 && static_cast<std::size_t>(n) < size;
  }
  int n = std::snprintf(path, size, "%s", name);
  return n >= 0 && static_cast<std::size_t>(n) < size;
}

}  // namespace os
