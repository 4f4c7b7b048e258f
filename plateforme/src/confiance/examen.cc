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
#include "confiance/regles.h"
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

// The name chown takes for `uid`: its user name, else the number.
std::string PourChown(uid_t uid) {
  const std::string nom = NomDe(uid);
  return nom.empty() ? std::to_string(uid) : nom;
}

// Where a refused file would be trusted, for the end of a refusal.
std::string Ailleurs() {
  const std::string foyer = Foyer();
  // TRANSLATORS: where to keep a file instead; %s is the user's home.
  return foyer.empty() ? _("in a directory of your own")
                       : Former(_("under your home, %s"), {Cite(foyer)});
}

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
//
// For a file under the user's home, only the file and its directories up
// to the home are judged, never those above it, which the system's
// administrator answers for (a home in /home, which belongs to someone
// outside a user namespace there): a refusal of a directory above the home,
// or of a link in one, waits for the end of the walk, and is told only when
// the file turns out not to be under the home.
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
    if (LONG code = Decider(JugerRepertoire("/", etat), etat)) return Fin(code);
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
        if (LONG code = Decider(JugerLien(suivant, etat, ici), ici.etat)) return Fin(code);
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
        return Trouve(suivant, etat, ici);
      }
      if (LONG code = Decider(JugerRepertoire(suivant, etat), etat)) return Fin(code);
      struct statfs systeme;
      if (fstatfs(entree.fd(), &systeme) != 0) return Echec(errno);
      if (LONG code = Refuser(HorsDuSystemeDeProcessus(suivant, systeme))) return Fin(code);
      pile_.push_back({suivant, std::move(entree), etat});
    }
    // The path ends in a directory ("/", "x/.."): judged as the file.
    const Repertoire& dernier = pile_.back();
    return Trouve(dernier.chemin, dernier.etat, pile_[pile_.size() > 1 ? pile_.size() - 2 : 0]);
  }

 private:
  // A refusal, in its sentence; empty for none.
  using Refus = std::string;

  // Whether the walk has reached the user's home: the file is under it.
  bool SousLeFoyer() const {
    for (const Repertoire& repertoire : pile_) {
      if (EstLeFoyer(repertoire.etat)) return true;
    }
    return false;
  }

  // `refus` of a directory `repertoire`, or of a link in it: told at once,
  // unless the directory is above the home, where it waits for the end.
  LONG Decider(Refus refus, const struct stat& repertoire) {
    if (refus.empty()) return ERROR_SUCCESS;
    if (!AuDessusDuFoyer(repertoire)) return Refuser(std::move(refus));
    if (differe_.empty()) differe_ = std::move(refus);
    return ERROR_SUCCESS;
  }

  // How the walk ends with `code`: a refusal that waited is told now,
  // unless the file is under the home after all.
  Examen Fin(LONG code) {
    Examen examen;
    examen.code = code;
    return Conclure(std::move(examen));
  }

  Examen Conclure(Examen examen) {
    if (examen.code == kRefus || differe_.empty() || SousLeFoyer()) return examen;
    Examen refuse;
    refuse.code = Refuser(std::move(differe_));
    return refuse;
  }

  Examen Echec(int erreur) { return Fin(CodeErrno(erreur)); }

  // The file at the end, `chemin` without links, in `repertoire`.
  Examen Trouve(const std::string& chemin, const struct stat& etat, const Repertoire& repertoire) {
    if (LONG code = Refuser(JugerFichier(etat))) return Fin(code);
    if (usage_ == Usage::kRegistre) {
      if (LONG code =
              Refuser(JugerRepertoireDuRegistre(chemin_, repertoire.chemin, repertoire.etat))) {
        return Fin(code);
      }
    }
    // Only a path the system can open names the file judged here: a
    // longer one would be opened through another, unjudged, way.
    if (chemin.size() >= PATH_MAX) return Fin(ERROR_FILENAME_EXCED_RANGE);
    Examen examen;
    examen.resolu = chemin;
    examen.etat = etat;
    return Conclure(std::move(examen));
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
    return Conclure(std::move(examen));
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

  // Each refusal is one sentence for each case, so that it can be
  // translated whole: %1$s is the file as Sujet() names it. What a sentence
  // advises can be done by whoever it is told to: the owner of a file
  // mends its mode, root its owner; anyone else keeps the file elsewhere.
  Refus JugerFichier(const struct stat& etat) const {
    const bool registre = usage_ == Usage::kRegistre;
    const std::string sujet = Sujet(usage_, chemin_), cite = Cite(chemin_);
    if (HorsDeLEspace(etat.st_uid)) {
      return Former(_("%1$s belongs to someone outside this user namespace (uid %2$s): no one in "
                      "it can tell who may change the file; keep the file %3$s"),
                    {sujet, std::to_string(etat.st_uid), Ailleurs()});
    }
    const bool a_qui = registre ? etat.st_uid == moi_ : ProprietaireDeConfiance(etat.st_uid);
    if (!a_qui) {
      const char* modele;
      if (moi_ == 0) {
        modele = registre
                     ? _("%1$s belongs to %2$s, not to you (%3$s): its owner chooses the code your "
                         "programs load; if the file is yours, mend it with: chown %3$s %4$s")
                     : _("%1$s belongs to %2$s, not to you (%3$s): its owner chooses the code your "
                         "programs run; if the file is yours, mend it with: chown %3$s %4$s");
      } else {
        modele = registre
                     ? _("%1$s belongs to %2$s, not to you (%3$s): its owner chooses the code your "
                         "programs load; use a registry of your own (PLATEFORME_REGISTRE), or, "
                         "if the file is yours, have root give it back with: chown %3$s %4$s")
                     : _("%1$s belongs to %2$s, neither to you (%3$s) nor to root: its owner "
                         "chooses the code your programs run; register a copy of your own, or, "
                         "if the file is yours, have root give it back with: chown %3$s %4$s");
      }
      return Former(modele, {sujet, Utilisateur(etat.st_uid), PourChown(moi_), cite});
    }
    if (!SeulLeProprietairePeutEcrire(etat)) {
      const char* modele =
          etat.st_uid != moi_
              ? _("%1$s can be written by %2$s (mode %3$s): whoever writes it chooses the code "
                  "your programs run; register a copy of your own, or have root mend it with: "
                  "chmod go-w %4$s")
          : registre ? _("%1$s can be written by %2$s (mode %3$s): whoever writes it chooses the "
                         "code your programs load; mend it with: chmod go-w %4$s")
                     : _("%1$s can be written by %2$s (mode %3$s): whoever writes it chooses the "
                         "code your programs run; mend it with: chmod go-w %4$s");
      return Former(modele, {sujet, QuiPeutEcrire(etat), Mode(etat.st_mode), cite});
    }
    if (etat.st_nlink == 0) {
      return Former(_("%1$s leads to a deleted file, which no path names any more: name the file "
                      "by its own path instead"),
                    {sujet});
    }
    return {};
  }

  // A directory on the way must belong to root or the effective user, and
  // be writable by no one else unless sticky: there, an entry may be
  // renamed or removed only by its owner, and every entry this walk passes
  // is judged on its owner.
  Refus JugerRepertoire(const std::string& repertoire, const struct stat& etat) const {
    const std::string sujet = Sujet(usage_, chemin_), cite = Cite(repertoire);
    if (HorsDeLEspace(etat.st_uid)) {
      return Former(_("%1$s is reached through %2$s, which belongs to someone outside this user "
                      "namespace (uid %3$s): no one in it can tell who may change it; keep the "
                      "file %4$s"),
                    {sujet, cite, std::to_string(etat.st_uid), Ailleurs()});
    }
    if (!ProprietaireDeConfiance(etat.st_uid)) {
      if (moi_ == 0) {
        return Former(_("%1$s is reached through %2$s, which belongs to %3$s, not to you (%4$s): "
                        "its owner could replace the file; mend it with: chown %4$s %2$s"),
                      {sujet, cite, Utilisateur(etat.st_uid), PourChown(moi_)});
      }
      return Former(_("%1$s is reached through %2$s, which belongs to %3$s, neither to you (%4$s) "
                      "nor to root: its owner could replace the file; keep the file %5$s"),
                    {sujet, cite, Utilisateur(etat.st_uid), PourChown(moi_), Ailleurs()});
    }
    if (!SeulLeProprietairePeutEcrire(etat) && (etat.st_mode & S_ISVTX) == 0) {
      // TRANSLATORS: %3$s says who: "its group", "others" or both.
      const char* modele =
          etat.st_uid == moi_
              ? _("%1$s is reached through %2$s, which %3$s can write (mode %4$s, not "
                  "sticky): they could replace the file; mend it with: chmod go-w %2$s")
              : _("%1$s is reached through %2$s, which %3$s can write (mode %4$s, not "
                  "sticky): they could replace the file; keep the file %5$s, or have root mend "
                  "it with: chmod go-w %2$s");
      return Former(modele, {sujet, cite, QuiPeutEcrire(etat), Mode(etat.st_mode), Ailleurs()});
    }
    return {};
  }

  // The process file system (/proc) holds links that are no paths: the
  // system follows /proc/self/fd/N to whatever file is open there, deleted
  // or not, whatever its text says. Nothing on it is a registry or a
  // server, so the walk never goes into it.
  Refus HorsDuSystemeDeProcessus(const std::string& repertoire,
                                 const struct statfs& systeme) const {
    if (systeme.f_type != PROC_SUPER_MAGIC) return {};
    // TRANSLATORS: %1$s is the file as Sujet() names it, %2$s a directory.
    return Former(_("%1$s is reached through %2$s, on the process file system, whose links lead "
                    "to the files processes hold open rather than to paths: name the file by its "
                    "own path instead"),
                  {Sujet(usage_, chemin_), Cite(repertoire)});
  }

  // A link in a directory others may write (a sticky one, the only kind
  // JugerRepertoire lets through) can be changed by its owner.
  Refus JugerLien(const std::string& lien, const struct stat& etat,
                  const Repertoire& repertoire) const {
    if (SeulLeProprietairePeutEcrire(repertoire.etat) || ProprietaireDeConfiance(etat.st_uid)) {
      return {};
    }
    return Former(
        _("%1$s is reached through the symbolic link %2$s, which belongs to %3$s in %4$s, "
          "a directory others can write: its owner could point it elsewhere; name the "
          "file by a path of your own instead"),
        {Sujet(usage_, chemin_), Cite(lien), Utilisateur(etat.st_uid), Cite(repertoire.chemin)});
  }

  const std::string& chemin_;
  const Usage usage_;
  const uid_t moi_;
  std::vector<Repertoire> pile_;  // from "/" down to the directory reached
  std::string dernier_lien_;      // the last link followed
  Refus differe_;                 // the first refusal above the home
};

}  // namespace

std::string Utilisateur(uid_t uid) {
  const std::string nom = NomDe(uid), numero = "uid " + std::to_string(uid);
  return nom.empty() ? numero : nom + " (" + numero + ")";
}

std::string Mode(mode_t mode) {
  char texte[8];
  std::snprintf(texte, sizeof texte, "%04o", static_cast<unsigned>(mode & 07777));
  return texte;
}

std::string QuiPeutEcrire(const struct stat& etat) {
  struct stat sans_autres = etat;
  sans_autres.st_mode &= ~S_IWOTH;
  const bool groupe = !SeulLeProprietairePeutEcrire(sans_autres);
  if (groupe && (etat.st_mode & S_IWOTH)) return _("its group and others");
  return groupe ? _("its group") : _("others");
}

std::string JugerRepertoireDuRegistre(const std::string& fichier, const std::string& repertoire,
                                      const struct stat& etat) {
  if (SeulLeProprietairePeutEcrire(etat)) return {};
  // TRANSLATORS: %3$s says who: "its group", "others" or both.
  return Former(_("%1$s lies in %2$s, which %3$s can write (mode %4$s): even with the sticky bit, "
                  "they could place beside the registry the journal that SQLite reads as part of "
                  "it; keep the registry in a directory that only you can write (mkdir -m 700 "
                  "DIRECTORY, then PLATEFORME_REGISTRE=DIRECTORY/registre.sqlite)"),
                {Sujet(Usage::kRegistre, fichier), Cite(repertoire), QuiPeutEcrire(etat),
                 Mode(etat.st_mode)});
}

Examen Examiner(const std::string& chemin, Usage usage) { return Parcours(chemin, usage).Suivre(); }

void NoterRefus(std::string phrase) { dernier_refus.Noter(phrase); }

LONG Refuser(std::string phrase) {
  if (phrase.empty()) return ERROR_SUCCESS;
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
