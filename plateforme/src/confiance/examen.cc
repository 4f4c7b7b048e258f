#include "confiance/examen.h"

#include <errno.h>
#include <pwd.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cstdio>
#include <deque>
#include <utility>
#include <vector>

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

std::string Parent(const std::string& repertoire) {
  size_t fin = repertoire.rfind('/');
  return fin == 0 || fin == std::string::npos ? "/" : repertoire.substr(0, fin);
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

// One walk: the path followed so far, and the judgements on what it meets.
class Parcours {
 public:
  Parcours(const std::string& chemin, Usage usage)
      : chemin_(chemin), usage_(usage), moi_(geteuid()) {}

  Examen Suivre() {
    std::deque<Composant> restants;
    Devant(chemin_, Origine::Chemin, &restants);
    std::string courant = "/";
    if (chemin_.empty() || chemin_[0] != '/') {
      // Relative: from the current directory, which is walked from "/" too.
      std::vector<char> ici(4096);
      while (getcwd(ici.data(), ici.size()) == nullptr) {
        if (errno != ERANGE) return Echec(errno);
        ici.resize(ici.size() * 2);
      }
      Devant(ici.data(), Origine::Chemin, &restants);
    }
    struct stat etat;
    if (lstat("/", &etat) != 0) return Echec(errno);
    if (LONG code = JugerRepertoire("/", etat)) return Fin(code);
    struct stat etat_courant = etat;
    int liens = 0;
    while (!restants.empty()) {
      Composant composant = restants.front();
      restants.pop_front();
      if (composant.nom == ".") continue;
      if (composant.nom == "..") {
        // `courant` has no links, so its parent is the one the system
        // takes; it was judged on the way down.
        courant = Parent(courant);
        if (lstat(courant.c_str(), &etat_courant) != 0) return Echec(errno);
        continue;
      }
      const std::string suivant = Joindre(courant, composant.nom);
      if (lstat(suivant.c_str(), &etat) != 0) {
        if (errno != ENOENT) return Echec(errno);
        return Manque(courant, composant, restants);
      }
      if (S_ISLNK(etat.st_mode)) {
        if (++liens > kLiensMax) return Fin(ERROR_BAD_PATHNAME);
        if (LONG code = JugerLien(suivant, etat, courant, etat_courant)) return Fin(code);
        std::string cible;
        if (!Lire(suivant, etat, &cible)) return Echec(errno);
        dernier_lien_ = suivant;
        Devant(cible, Origine::CibleDeLien, &restants);
        if (!cible.empty() && cible[0] == '/') {
          courant.assign(1, '/');
          if (lstat("/", &etat_courant) != 0) return Echec(errno);
        }
        continue;
      }
      if (restants.empty()) {
        Examen examen;
        examen.code = JugerFichier(etat);
        examen.resolu = suivant;
        return examen;
      }
      // Not missing: a file where a directory should be cannot be made one.
      if (!S_ISDIR(etat.st_mode)) return Fin(ERROR_CANTOPEN);
      if (LONG code = JugerRepertoire(suivant, etat)) return Fin(code);
      courant = suivant;
      etat_courant = etat;
    }
    // The path ends in a directory ("/", "x/.."): judged as the file.
    Examen examen;
    examen.code = JugerFichier(etat_courant);
    examen.resolu = courant;
    return examen;
  }

 private:
  Examen Fin(LONG code) {
    Examen examen;
    examen.code = code;
    return examen;
  }

  Examen Echec(int erreur) {
    switch (erreur) {
      case EACCES:
      case EPERM:
        return Fin(ERROR_ACCESS_DENIED);
      case ELOOP:
        return Fin(ERROR_BAD_PATHNAME);
      case ENAMETOOLONG:
        return Fin(ERROR_FILENAME_EXCED_RANGE);
      case ENOMEM:
        return Fin(ERROR_NOT_ENOUGH_MEMORY);
      default:
        return Fin(ERROR_CANTOPEN);
    }
  }

  // `composant` is missing from `courant`: what comes after is made of
  // names only, for a caller that creates them.
  Examen Manque(const std::string& courant, const Composant& composant,
                const std::deque<Composant>& restants) {
    Examen examen;
    examen.code = restants.empty() ? ERROR_FILE_NOT_FOUND : ERROR_PATH_NOT_FOUND;
    examen.existant = courant.size();
    examen.resolu = Joindre(courant, composant.nom);
    bool de_lien = composant.origine == Origine::CibleDeLien;
    for (const Composant& reste : restants) {
      if (reste.nom != ".") examen.resolu += "/" + reste.nom;
      de_lien = de_lien || reste.origine == Origine::CibleDeLien;
    }
    if (de_lien) examen.lien_pendant = dernier_lien_;
    return examen;
  }

  bool Lire(const std::string& lien, const struct stat& etat, std::string* cible) {
    std::vector<char> tampon(etat.st_size > 0 ? static_cast<size_t>(etat.st_size) + 1 : 4096);
    for (;;) {
      ssize_t n = readlink(lien.c_str(), tampon.data(), tampon.size());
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

  // A link in a directory others may write (a sticky one, the only kind
  // JugerRepertoire lets through) can be changed by its owner.
  LONG JugerLien(const std::string& lien, const struct stat& etat, const std::string& repertoire,
                 const struct stat& etat_repertoire) {
    if (!EcrivableParDautres(etat_repertoire) || DeConfiance(etat.st_uid, moi_)) {
      return ERROR_SUCCESS;
    }
    return Refuser(
        Former(_("%1$s is reached through the symbolic link %2$s, which belongs to %3$s "
                 "in %4$s, a directory others can write: its owner could point it "
                 "elsewhere; name the file by a path of your own instead"),
               {Sujet(usage_, chemin_), Cite(lien), Utilisateur(etat.st_uid), Cite(repertoire)}));
  }

  const std::string& chemin_;
  const Usage usage_;
  const uid_t moi_;
  std::string dernier_lien_;  // the last link followed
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
