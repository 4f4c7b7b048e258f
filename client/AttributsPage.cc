#include "client/AttributsPage.h"

#include <errno.h>
#include <sys/xattr.h>
#include <unistd.h>

#include "client/PlacePage.h"

namespace {

// The access control list as the system keeps it; no library is needed to
// copy it whole.
constexpr char kListeAcces[] = "system.posix_acl_access";

}  // namespace

AttributsPage AttributsPage::De(int page, const struct stat& etat) {
  AttributsPage attributs;
  attributs.proprietaire_ = etat.st_uid;
  attributs.groupe_ = etat.st_gid;
  attributs.mode_ = etat.st_mode & 0777;
  // Through the descriptor's path: an O_PATH descriptor takes no fgetxattr.
  const std::string chemin = CheminDuDescripteur(page);
  for (int essai = 0; essai < 4; ++essai) {
    const ssize_t taille = ::getxattr(chemin.c_str(), kListeAcces, nullptr, 0);
    if (taille <= 0) break;  // none (ENODATA), or no lists here (ENOTSUP)
    std::string valeur(static_cast<size_t>(taille), '\0');
    const ssize_t lue = ::getxattr(chemin.c_str(), kListeAcces, valeur.data(), valeur.size());
    if (lue >= 0) {
      valeur.resize(static_cast<size_t>(lue));
      attributs.liste_acces_ = std::move(valeur);
      break;
    }
    if (errno != ERANGE) break;  // grown meanwhile: ask again
  }
  return attributs;
}

bool AttributsPage::Donner(int fd) const {
  struct stat etat;
  if (::fstat(fd, &etat) != 0) return false;
  bool tout = true;
  // Owner and group first: changing them clears set-ID bits, which must
  // not be cleared after the mode is set (there are none to set, but the
  // order keeps it so).
  const uid_t proprietaire = etat.st_uid == proprietaire_ ? static_cast<uid_t>(-1) : proprietaire_;
  const gid_t groupe = etat.st_gid == groupe_ ? static_cast<gid_t>(-1) : groupe_;
  if ((proprietaire != static_cast<uid_t>(-1) || groupe != static_cast<gid_t>(-1)) &&
      ::fchown(fd, proprietaire, groupe) != 0) {
    // Another user's page (only root may give a file away), or a group the
    // user is not in: try the group alone.
    tout = false;
    if (groupe != static_cast<gid_t>(-1) && proprietaire != static_cast<uid_t>(-1)) {
      ::fchown(fd, static_cast<uid_t>(-1), groupe);
    }
  }
  if (::fchmod(fd, mode_) != 0) return false;
  if (!liste_acces_.empty() &&
      ::fsetxattr(fd, kListeAcces, liste_acces_.data(), liste_acces_.size(), 0) != 0) {
    tout = false;
  }
  return tout;
}
