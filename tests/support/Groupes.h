// The groups a test can give its files: the test user's private group (its
// primary group, named after it, listing no one else), which the checks of
// trust take as the user's own, and a group of others, which they do not.
// Found from the databases here, apart from the code under test.
#ifndef TESTS_SUPPORT_GROUPES_H_
#define TESTS_SUPPORT_GROUPES_H_

#include <grp.h>
#include <pwd.h>
#include <unistd.h>

#include <optional>
#include <string>
#include <vector>

namespace essai {

// Whether `gid` is the private group of the effective user.
inline bool EstGroupePrive(gid_t gid) {
  const passwd* utilisateur = getpwuid(geteuid());
  if (utilisateur == nullptr || utilisateur->pw_gid != gid) return false;
  const std::string nom = utilisateur->pw_name;
  const group* groupe = getgrgid(gid);
  if (groupe == nullptr || nom != groupe->gr_name) return false;
  for (char** membre = groupe->gr_mem; *membre != nullptr; ++membre) {
    if (nom != *membre) return false;
  }
  return true;
}

// The effective user's private group, which its files get by default;
// none when its primary group is shared or not named after it.
inline std::optional<gid_t> GroupePrive() {
  const passwd* utilisateur = getpwuid(geteuid());
  if (utilisateur == nullptr || !EstGroupePrive(utilisateur->pw_gid)) return std::nullopt;
  return utilisateur->pw_gid;
}

// A group other than the user's private one that the process may give its
// files: any for root (the first group of the database that is not
// private), else one it belongs to; none when it has no other.
inline std::optional<gid_t> GroupeDAutres() {
  if (geteuid() == 0) {
    setgrent();
    std::optional<gid_t> trouve;
    while (const group* groupe = getgrent()) {
      if (!EstGroupePrive(groupe->gr_gid)) {
        trouve = groupe->gr_gid;
        break;
      }
    }
    endgrent();
    return trouve;
  }
  std::vector<gid_t> groupes(static_cast<size_t>(getgroups(0, nullptr)) + 1);
  groupes.resize(static_cast<size_t>(getgroups(static_cast<int>(groupes.size()), groupes.data())));
  groupes.push_back(getegid());
  for (gid_t gid : groupes) {
    if (!EstGroupePrive(gid)) return gid;
  }
  return std::nullopt;
}

}  // namespace essai

#endif  // TESTS_SUPPORT_GROUPES_H_
