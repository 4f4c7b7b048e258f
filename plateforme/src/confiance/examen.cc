#include "confiance/examen.h"

#include <errno.h>
#include <fcntl.h>
#include <linux/magic.h>
#include <pwd.h>
#include <sys/stat.h>
#include <sys/vfs.h>
#include <unistd.h>

#include <climits>
#include <cstdio>
#include <deque>
#include <utility>
#include <vector>

#include "code_errno.h"
#include "plateforme/affichage.h"
#include "plateforme/langue.h"
#include "texte_du_fil.h"

namespace plateforme::confiance {

namespace {

// The system's own limit on links followed while resolving one path.
constexpr int kLiensMax = 40;

constinit TexteDuFil dernier_refus;

// Where a component still to walk came from.
enum class Origine { Chemin, CibleDeLien };

// A component still to walk.
struct Composant {
  std::string nom;
  Origine origine;
};

// Puts the components of `chemin`, of `origine`, in front of `restants`, in
// order.
void Devant(const std::string& chemin, Origine origine, std::deque<Composant>* restants) {
  std::vector<Composant> composants;
  size_t debut = 0;
  while (debut <= chemin.size()) {
    size_t fin = chemin.find('/', debut);
    if (fin == std::string::npos) fin = chemin.size();
    if (fin > debut) composants.push_back({chemin.substr(debut, fin - debut), origine});
    debut = fin + 1;
  }
  restants->insert(restants->begin(), composants.begin(), composants.end());
}

std::string Joindre(const std::string& repertoire, const std::string& nom) {
  return repertoire == "/" ? "/" + nom : repertoire + "/" + nom;
}

// The user name of `uid`, shown safely; empty when the system has none.
std::string NomDe(uid_t uid) {
  long taille = sysconf(_SC_GETPW_R_SIZE_MAX);
  std::vector<char> tampon(taille > 0 ? static_cast<size_t>(taille) : 16384);
  struct passwd entree;
  struct passwd* trouvee = nullptr;
  if (getpwuid_r(uid, &entree, tampon.data(), tampon.size(), &trouvee) != 0 || !trouvee ||
      !trouvee->pw_name) {
    return "";
  }
  return TexteAffichable(trouvee->pw_name);
}

// "alice (uid 1000)", or "uid 1000" for a user the system cannot name.
std::string Utilisateur(uid_t uid) {
  const std::string nom = NomDe(uid), numero = "uid " + std::to_string(uid);
  return nom.empty() ? numero : nom + " (" + numero + ")";
}

// The name chown takes for `uid`: its user name, else the number.
std::string PourChown(uid_t uid) {
  const std::string nom = NomDe(uid);
  return nom.empty() ? std::to_string(uid) : nom;
}

std::string Mode(mode_t mode) {
  char texte[8];
  std::snprintf(texte, sizeof texte, "%04o", static_cast<unsigned>(mode & 07777));
  return texte;
}

bool EcrivableParDautres(const struct stat& etat) {
  return (etat.st_mode & (S_IWGRP | S_IWOTH)) != 0;
}

std::string QuiPeutEcrire(const struct stat& etat) {
  if ((etat.st_mode & S_IWGRP) && (etat.st_mode & S_IWOTH)) return _("its group and others");
  return (etat.st_mode & S_IWGRP) ? _("its group") : _("others");
}

bool DeConfiance(uid_t uid, uid_t moi) { return uid == 0 || uid == moi; }

// A directory on the path without links walked so far.
struct Repertoire {
  std::string chemin;
  Descripteur ouvert;  // O_PATH
  struct stat etat;
};

// Opens the entry `nom` of the directory `repertoire` for the walk, without
// following it if it is a link: O_DIRECTORY first, which mounts an
// automounted directory as a path lookup would, then the entry as it is.
int OuvrirEntree(int repertoire, const std::string& nom) {
  int fd = openat(repertoire, nom.c_str(), O_PATH | O_NOFOLLOW | O_DIRECTORY | O_CLOEXEC);
  if (fd >= 0 || errno != ENOTDIR) return fd;
  return openat(repertoire, nom.c_str(), O_PATH | O_NOFOLLOW | O_CLOEXEC);
}

// One walk: the directories followed so far, and the judgements on what it
// meets.
class Parcours {
 public:
  Parcours(const std::string& chemin, Usage usage)
      : chemin_(chemin), usage_(usage), moi_(geteuid()) {}

  Examen Suivre() {
    std::deque<Composant> restants;
    Devant(chemin_, Origine::Chemin, &restants);
    if (chemin_.empty() || chemin_[0] != '/') {
      // Relative: from the current directory, which is walked from "/" too.
      std::vector<char> ici(4096);
      while (getcwd(ici.data(), ici.size()) == nullptr) {
        if (errno != ERANGE) return Echec(errno);
        ici.resize(ici.size() * 2);
      }
      Devant(ici.data(), Origine::Chemin, &restants);
    }
    Descripteur racine(open("/", O_PATH | O_DIRECTORY | O_CLOEXEC));
    struct stat etat;
    if (!racine.Valide() || fstat(racine.fd(), &etat) != 0) return Echec(errno);
    if (LONG code = JugerRepertoire("/", etat)) return Fin(code);
    pile_.push_back({"/", std::move(racine), etat});
    int liens = 0;
    while (!restants.empty()) {
      Composant composant = std::move(restants.front());
      restants.pop_front();
      if (composant.nom == ".") continue;
      if (composant.nom == "..") {
        // The stack holds no link, so the directory below the top is the
        // parent the system takes; it was judged on the way down.
        if (pile_.size() > 1) pile_.pop_back();
        continue;
      }
      Repertoire& ici = pile_.back();
      const std::string suivant = Joindre(ici.chemin, composant.nom);
      Descripteur entree(OuvrirEntree(ici.ouvert.fd(), composant.nom));
      if (!entree.Valide()) {
        if (errno == ENOENT) return Manque(composant, restants);
        return Echec(errno);
      }
      if (fstat(entree.fd(), &etat) != 0) return Echec(errno);
      if (S_ISLNK(etat.st_mode)) {
        if (++liens > kLiensMax) return Fin(ERROR_BAD_PATHNAME);
        if (LONG code = JugerLien(suivant, etat, ici)) return Fin(code);
        std::string cible;
        if (!Lire(entree.fd(), etat, &cible)) return Echec(errno);
        dernier_lien_ = suivant;
        Devant(cible, Origine::CibleDeLien, &restants);
        if (!cible.empty() && cible[0] == '/') pile_.resize(1);
        continue;
      }
      if (!S_ISDIR(etat.st_mode)) {
        // A file where a directory should be: no such path, as the system
        // says (ENOTDIR).
        if (!restants.empty()) return Fin(ERROR_PATH_NOT_FOUND);
        return Trouve(suivant, etat);
      }
      if (LONG code = JugerRepertoire(suivant, etat)) return Fin(code);
      if (LONG code = HorsDuSystemeDeProcessus(suivant, entree.fd())) return Fin(code);
      pile_.push_back({suivant, std::move(entree), etat});
    }
    // The path ends in a directory ("/", "x/.."): judged as the file.
    const Repertoire& dernier = pile_.back();
    return Trouve(dernier.chemin, dernier.etat);
  }

 private:
  Examen Fin(LONG code) {
    Examen examen;
    examen.code = code;
    return examen;
  }

  Examen Echec(int erreur) { return Fin(CodeErrno(erreur)); }

  // The file at the end, `chemin` without links, in the directory on top
  // of the stack.
  Examen Trouve(const std::string& chemin, const struct stat& etat) {
    Examen examen;
    examen.code = JugerFichier(etat);
    if (examen.code != ERROR_SUCCESS) return examen;
    // Only a path the system can open names the file judged here: a
    // longer one would be opened through another, unjudged, way.
    if (chemin.size() >= PATH_MAX) return Fin(ERROR_FILENAME_EXCED_RANGE);
    examen.resolu = chemin;
    examen.etat = etat;
    return examen;
  }

  // `composant` is missing from the directory on top of the stack: what
  // comes after is made of names only, for a caller that creates them.
  Examen Manque(const Composant& composant, const std::deque<Composant>& restants) {
    Repertoire& ici = pile_.back();
    Examen examen;
    examen.code = restants.empty() ? ERROR_FILE_NOT_FOUND : ERROR_PATH_NOT_FOUND;
    examen.existant = ici.chemin.size();
    examen.resolu = Joindre(ici.chemin, composant.nom);
    bool de_lien = composant.origine == Origine::CibleDeLien;
    for (const Composant& reste : restants) {
      if (reste.nom != ".") examen.resolu += "/" + reste.nom;
      de_lien = de_lien || reste.origine == Origine::CibleDeLien;
    }
    if (de_lien) examen.lien_pendant = dernier_lien_;
    examen.etat = ici.etat;
    examen.repertoire = std::move(ici.ouvert);
    return examen;
  }

  // The target of the link open (O_PATH) at `fd`.
  bool Lire(int fd, const struct stat& etat, std::string* cible) {
    std::vector<char> tampon(etat.st_size > 0 ? static_cast<size_t>(etat.st_size) + 1 : 4096);
    for (;;) {
      ssize_t n = readlinkat(fd, "", tampon.data(), tampon.size());
      if (n < 0) return false;
      if (static_cast<size_t>(n) < tampon.size()) {
        cible->assign(tampon.data(), static_cast<size_t>(n));
        return true;
      }
      tampon.resize(tampon.size() * 2);
    }
  }

  // Whether a refusal of an owner that should have been root or the user
  // says "neither to you nor to root", rather than "not to you" to root.
  bool NiANiARoot() const { return moi_ != 0; }

  // Each refusal is one sentence for each case, so that it can be
  // translated whole: %1$s is the file as Sujet() names it.
  LONG JugerFichier(const struct stat& etat) {
    const bool registre = usage_ == Usage::kRegistre;
    const bool a_qui = registre ? etat.st_uid == moi_ : DeConfiance(etat.st_uid, moi_);
    const std::string sujet = Sujet(usage_, chemin_), cite = Cite(chemin_);
    if (!a_qui) {
      const char* modele =
          registre ? _("%1$s belongs to %2$s, not to you (%3$s): its owner chooses the code your "
                       "programs load; if the file is yours, mend it with: chown %3$s %4$s")
          : NiANiARoot()
              ? _("%1$s belongs to %2$s, neither to you (%3$s) nor to root: its owner chooses "
                  "the code your programs run; if the file is yours, mend it with: chown %3$s "
                  "%4$s")
              : _("%1$s belongs to %2$s, not to you (%3$s): its owner chooses the code your "
                  "programs run; if the file is yours, mend it with: chown %3$s %4$s");
      return Refuser(Former(modele, {sujet, Utilisateur(etat.st_uid), PourChown(moi_), cite}));
    }
    if (EcrivableParDautres(etat)) {
      const char* modele =
          registre ? _("%1$s can be written by %2$s (mode %3$s): whoever writes it chooses the "
                       "code your programs load; mend it with: chmod go-w %4$s")
                   : _("%1$s can be written by %2$s (mode %3$s): whoever writes it chooses the "
                       "code your programs run; mend it with: chmod go-w %4$s");
      return Refuser(Former(modele, {sujet, QuiPeutEcrire(etat), Mode(etat.st_mode), cite}));
    }
    if (etat.st_nlink == 0) {
      // TRANSLATORS: %1$s is the file as Sujet() names it.
      return Refuser(Former(_("%1$s leads to a deleted file, which no path names any more: name "
                              "the file by its own path instead"),
                            {sujet}));
    }
    return ERROR_SUCCESS;
  }

  // A directory on the way must belong to root or the effective user, and
  // be writable by no one else unless sticky: there, an entry may be
  // renamed or removed only by its owner, and every entry this walk passes
  // is judged on its owner.
  LONG JugerRepertoire(const std::string& repertoire, const struct stat& etat) {
    if (!DeConfiance(etat.st_uid, moi_)) {
      const char* modele =
          NiANiARoot()
              ? _("%1$s is reached through %2$s, which belongs to %3$s, neither to you (%4$s) nor "
                  "to root: its owner could replace the file; mend it with: chown %4$s %2$s")
              : _("%1$s is reached through %2$s, which belongs to %3$s, not to you (%4$s): its "
                  "owner could replace the file; mend it with: chown %4$s %2$s");
      return Refuser(Former(modele, {Sujet(usage_, chemin_), Cite(repertoire),
                                     Utilisateur(etat.st_uid), PourChown(moi_)}));
    }
    if (EcrivableParDautres(etat) && (etat.st_mode & S_ISVTX) == 0) {
      // TRANSLATORS: %3$s says who: "its group", "others" or both.
      return Refuser(Former(
          _("%1$s is reached through %2$s, which %3$s can write (mode %4$s, not "
            "sticky): they could replace the file; mend it with: chmod go-w %2$s"),
          {Sujet(usage_, chemin_), Cite(repertoire), QuiPeutEcrire(etat), Mode(etat.st_mode)}));
    }
    return ERROR_SUCCESS;
  }

  // The process file system (/proc) holds links that are no paths: the
  // system follows /proc/self/fd/N to whatever file is open there, deleted
  // or not, whatever its text says. Nothing on it is a registry or a
  // server, so the walk never goes into it.
  LONG HorsDuSystemeDeProcessus(const std::string& repertoire, int fd) {
    struct statfs systeme;
    if (fstatfs(fd, &systeme) != 0) return CodeErrno(errno);
    if (systeme.f_type != PROC_SUPER_MAGIC) return ERROR_SUCCESS;
    // TRANSLATORS: %1$s is the file as Sujet() names it, %2$s a directory.
    return Refuser(Former(_("%1$s is reached through %2$s, on the process file system, whose "
                            "links lead to the files processes hold open rather than to paths: "
                            "name the file by its own path instead"),
                          {Sujet(usage_, chemin_), Cite(repertoire)}));
  }

  // A link in a directory others may write (a sticky one, the only kind
  // JugerRepertoire lets through) can be changed by its owner.
  LONG JugerLien(const std::string& lien, const struct stat& etat, const Repertoire& repertoire) {
    if (!EcrivableParDautres(repertoire.etat) || DeConfiance(etat.st_uid, moi_)) {
      return ERROR_SUCCESS;
    }
    return Refuser(Former(
        _("%1$s is reached through the symbolic link %2$s, which belongs to %3$s "
          "in %4$s, a directory others can write: its owner could point it "
          "elsewhere; name the file by a path of your own instead"),
        {Sujet(usage_, chemin_), Cite(lien), Utilisateur(etat.st_uid), Cite(repertoire.chemin)}));
  }

  const std::string& chemin_;
  const Usage usage_;
  const uid_t moi_;
  std::vector<Repertoire> pile_;  // from "/" down to the directory reached
  std::string dernier_lien_;      // the last link followed
};

}  // namespace

Examen Examiner(const std::string& chemin, Usage usage) { return Parcours(chemin, usage).Suivre(); }

void NoterRefus(std::string phrase) { dernier_refus.Noter(phrase); }

LONG Refuser(std::string phrase) {
  NoterRefus(std::move(phrase));
  return kRefus;
}

std::string_view DernierRefus() { return dernier_refus.Vue(); }

void OublierRefus() { dernier_refus.Oublier(); }

std::string Cite(const std::string& texte) {
  // Appended in steps: g++ 12 at -O3 takes "'" + a temporary for an
  // overlapping copy (-Wrestrict).
  std::string cite(1, '\'');
  cite.append(TexteAffichable(texte)).push_back('\'');
  return cite;
}

std::string Sujet(Usage usage, const std::string& chemin) {
  // TRANSLATORS: the subject of a refusal sentence; %s is the quoted file.
  return Former(usage == Usage::kRegistre ? _("registry %s") : _("component server %s"),
                {Cite(chemin)});
}

}  // namespace plateforme::confiance
