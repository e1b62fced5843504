// The one account that tests run as, or give files to, when they need a user other than root:
// looked up by name, so that its numbers are whatever this system gave it.
#pragma once

#if defined(__unix__) || defined(__APPLE__)
#include <pwd.h>
#include <sys/types.h>
#include <unistd.h>

#include <cstddef>
#include <optional>
#include <string>
#include <vector>

namespace kalvoro {

inline constexpr const char* kUnprivilegedAccountName = "nobody";

struct UnprivilegedAccount {
  std::string name;
  uid_t uid = 0;
  gid_t gid = 0;
};

// Nothing where the system has no such account, or where it is root under another name.
inline std::optional<UnprivilegedAccount> FindUnprivilegedAccount() {
  const long size = ::sysconf(_SC_GETPW_R_SIZE_MAX);
  std::vector<char> buffer(size > 0 ? static_cast<std::size_t>(size) : 16384);
  passwd entry{};
  passwd* found = nullptr;
  if (::getpwnam_r(kUnprivilegedAccountName, &entry, buffer.data(), buffer.size(), &found) != 0 ||
      found == nullptr || found->pw_uid == 0) {
    return std::nullopt;
  }
  return UnprivilegedAccount{found->pw_name, found->pw_uid, found->pw_gid};
}

}  // namespace kalvoro
#endif
