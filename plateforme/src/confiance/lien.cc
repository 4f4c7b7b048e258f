// VerifierLienA: whether a symbolic link may be followed, judged on what
// the caller already holds (the directory's descriptor, the link not
// followed), never on a path looked up again.
//
// A link is only as trustworthy as those who can change it: its owner, and
// whoever can write the directory it lies in (who can put another link in
// its place, sticky bit or not, since the owner of the link may be the one
// who swaps it). A link's own mode means nothing on Linux.
#include <errno.h>
#include <fcntl.h>
#include <pwd.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cstdio>
#include <cstring>
#include <new>
#include <string>
#include <vector>

#include "confiance/examen.h"
#include "plateforme/affichage.h"
#include "plateforme/confiance.h"
#include "plateforme/langue.h"

namespace {

using plateforme::Former;
using plateforme::confiance::Cite;
using plateforme::confiance::Refuser;

bool DeConfiance(uid_t uid) { return uid == 0 || uid == geteuid(); }

bool EcrivableParDautres(const struct stat& etat) {
  return (etat.st_mode & (S_IWGRP | S_IWOTH)) != 0;
}

// "alice (uid 1000)", or "uid 1000" for a user the system cannot name.
std::string Utilisateur(uid_t uid) {
  const std::string numero = "uid " + std::to_string(uid);
  const long taille = sysconf(_SC_GETPW_R_SIZE_MAX);
  std::vector<char> tampon(taille > 0 ? static_cast<size_t>(taille) : 16384);
  struct passwd entree;
  struct passwd* trouvee = nullptr;
  if (getpwuid_r(uid, &entree, tampon.data(), tampon.size(), &trouvee) != 0 || !trouvee ||
      !trouvee->pw_name || !*trouvee->pw_name) {
    return numero;
  }
  return plateforme::TexteAffichable(trouvee->pw_name) + " (" + numero + ")";
}

// How the refusal names the link: its directory as the system shows that
// descriptor, then its name. Only shown, never used to reach anything.
std::string CheminDuLien(int repertoire, const char* nom) {
  char lien[64];
  std::snprintf(lien, sizeof lien, "/proc/self/fd/%d", repertoire);
  std::vector<char> texte(4096);
  const ssize_t lu = readlink(lien, texte.data(), texte.size());
  if (lu <= 0 || static_cast<size_t>(lu) >= texte.size() || texte[0] != '/') return nom;
  std::string chemin(texte.data(), static_cast<size_t>(lu));
  if (chemin != "/") chemin.push_back('/');
  return chemin + nom;
}

std::string Mode(mode_t mode) {
  char texte[8];
  std::snprintf(texte, sizeof texte, "%04o", static_cast<unsigned>(mode & 07777));
  return texte;
}

LONG CodeDe(int erreur) {
  switch (erreur) {
    case ENOENT:
      return ERROR_FILE_NOT_FOUND;
    case ENOTDIR:
      return ERROR_PATH_NOT_FOUND;
    case EACCES:
    case EPERM:
      return ERROR_ACCESS_DENIED;
    case EBADF:
      return ERROR_INVALID_HANDLE;
    case ENAMETOOLONG:
      return ERROR_FILENAME_EXCED_RANGE;
    case ENOMEM:
      return ERROR_NOT_ENOUGH_MEMORY;
    default:
      return ERROR_CANTOPEN;
  }
}

// Each case is one sentence, translated whole: %1$s is the link.
LONG Juger(int repertoire, const char* nom, const struct stat& dossier, const struct stat& lien) {
  const bool root = geteuid() == 0;
  if (!DeConfiance(dossier.st_uid)) {
    return Refuser(Former(
        root ? _("the symbolic link %1$s lies in a directory that belongs to %2$s, not to you "
                 "(%3$s): its owner could point it elsewhere; name the file it leads to instead")
             : _("the symbolic link %1$s lies in a directory that belongs to %2$s, neither to you "
                 "(%3$s) nor to root: its owner could point it elsewhere; name the file it leads "
                 "to instead"),
        {Cite(CheminDuLien(repertoire, nom)), Utilisateur(dossier.st_uid),
         Utilisateur(geteuid())}));
  }
  if (EcrivableParDautres(dossier)) {
    const bool groupe = (dossier.st_mode & S_IWGRP) != 0, autres = (dossier.st_mode & S_IWOTH) != 0;
    // TRANSLATORS: %2$s says who: "its group", "others" or both.
    return Refuser(Former(_("the symbolic link %1$s lies in a directory that %2$s can write (mode "
                            "%3$s): they could point it elsewhere; name the file it leads to "
                            "instead"),
                          {Cite(CheminDuLien(repertoire, nom)),
                           groupe && autres ? _("its group and others")
                           : groupe         ? _("its group")
                                            : _("others"),
                           Mode(dossier.st_mode)}));
  }
  if (!DeConfiance(lien.st_uid)) {
    return Refuser(Former(
        root ? _("the symbolic link %1$s belongs to %2$s, not to you (%3$s): its owner could "
                 "point it elsewhere; name the file it leads to instead")
             : _("the symbolic link %1$s belongs to %2$s, neither to you (%3$s) nor to root: its "
                 "owner could point it elsewhere; name the file it leads to instead"),
        {Cite(CheminDuLien(repertoire, nom)), Utilisateur(lien.st_uid), Utilisateur(geteuid())}));
  }
  return ERROR_SUCCESS;
}

}  // namespace

extern "C" {

LONG WINAPI VerifierLienA(int repertoire, LPCSTR nom) {
  if (nom == nullptr || *nom == '\0' || std::strchr(nom, '/') != nullptr) {
    return ERROR_INVALID_PARAMETER;
  }
  struct stat dossier;
  if (fstat(repertoire, &dossier) != 0) return CodeDe(errno);
  if (!S_ISDIR(dossier.st_mode)) return ERROR_INVALID_HANDLE;
  struct stat lien;
  if (fstatat(repertoire, nom, &lien, AT_SYMLINK_NOFOLLOW) != 0) return CodeDe(errno);
  if (!S_ISLNK(lien.st_mode)) return ERROR_INVALID_PARAMETER;
  try {
    return Juger(repertoire, nom, dossier, lien);
  } catch (const std::bad_alloc&) {
    return ERROR_NOT_ENOUGH_MEMORY;
  }
}

}  // extern "C"
