// The kernel's rule for sticky world-writable directories (such as /tmp),
// applied by this layer whatever the kernel is set to: a link there is
// followed only when it belongs to the user running or to the directory's
// owner, and what is written there must belong to one of them. Every open
// and every check of a file the program writes keeps to it.
#pragma once

#include <sys/types.h>

#include <cstdint>

namespace os {

struct Guard {
  bool shared = false;  // sticky and world-writable
  uid_t owner = 0;      // the directory's
};

// The rule for the directory open at dir (any descriptor of it).
Guard GuardOf(int dir);

// Whether a link or file of this user may be followed or written there.
bool Trusted(const Guard& guard, uid_t user);

// The code for a file refused by the layer's own rule, with the words.
std::uint16_t Refuse(const char* why);

}  // namespace os
