#include "confiance/regles.h"

#include <errno.h>
#include <grp.h>
#include <pwd.h>
#include <unistd.h>

#include <atomic>
#include <cstdint>
#include <cstdlib>
#include <fstream>
#include <memory>
#include <new>
#include <optional>
#include <utility>
#include <vector>

namespace plateforme::confiance {

namespace {

// One line of /proc/self/uid_map or gid_map: `nombre` ids from `dedans` in
// this namespace are those from `dehors` in its parent.
struct Correspondance {
  uint64_t dedans, dehors, nombre;
};

using Correspondances = std::vector<Correspondance>;

// The map of `fichier`; the whole range unchanged where it cannot be read
// (a system without user namespaces).
Correspondances LireCorrespondances(const char* fichier) {
  Correspondances lignes;
  std::ifstream flux(fichier);
  Correspondance ligne;
  while (flux >> ligne.dedans >> ligne.dehors >> ligne.nombre) lignes.push_back(ligne);
  if (lignes.empty()) lignes.push_back({0, 0, 4294967295u});
  return lignes;
}

bool PremierEspace(const Correspondances& lignes) {
  return lignes.size() == 1 && lignes[0].dedans == 0 && lignes[0].dehors == 0 &&
         lignes[0].nombre == 4294967295u;
}

std::optional<uint64_t> VersDehors(const Correspondances& lignes, uint64_t id) {
  for (const Correspondance& l : lignes) {
    if (id >= l.dedans && id - l.dedans < l.nombre) return l.dehors + (id - l.dedans);
  }
  return std::nullopt;
}

std::optional<uint64_t> VersDedans(const Correspondances& lignes, uint64_t id) {
  for (const Correspondance& l : lignes) {
    if (id >= l.dehors && id - l.dehors < l.nombre) return l.dedans + (id - l.dehors);
  }
  return std::nullopt;
}

// An entry of the password or group database, with the storage it points
// into.
template <typename Entree>
struct Trouvee {
  Entree entree;
  std::vector<char> tampon;
};

std::optional<Trouvee<passwd>> Utilisateur(uid_t uid) {
  Trouvee<passwd> t;
  t.tampon.resize(4096);
  for (;;) {
    passwd* resultat = nullptr;
    int erreur = getpwuid_r(uid, &t.entree, t.tampon.data(), t.tampon.size(), &resultat);
    if (erreur == ERANGE && t.tampon.size() < (1u << 20)) {
      t.tampon.resize(t.tampon.size() * 2);
      continue;
    }
    if (erreur != 0 || resultat == nullptr) return std::nullopt;
    return t;
  }
}

std::optional<Trouvee<group>> Groupe(gid_t gid) {
  Trouvee<group> t;
  t.tampon.resize(4096);
  for (;;) {
    group* resultat = nullptr;
    int erreur = getgrgid_r(gid, &t.entree, t.tampon.data(), t.tampon.size(), &resultat);
    if (erreur == ERANGE && t.tampon.size() < (1u << 20)) {
      t.tampon.resize(t.tampon.size() * 2);
      continue;
    }
    if (erreur != 0 || resultat == nullptr) return std::nullopt;
    return t;
  }
}

struct Identifiant {
  dev_t dev;
  ino_t ino;
  bool operator==(const Identifiant&) const = default;
};

Identifiant De(const struct stat& etat) { return {etat.st_dev, etat.st_ino}; }

// What the rules need to know of the system, for one effective user.
struct Savoir {
  uid_t moi = 0;
  bool premier_espace = true;
  uid_t debordement = 65534;
  Correspondances uids, gids;
  // The private group of the effective user and of root, in this
  // namespace's numbers, where they have one.
  std::optional<gid_t> prive_moi, prive_root;
  std::string foyer;
  std::optional<Identifiant> id_foyer;
  std::vector<Identifiant> au_dessus;  // the directories above the home
};

// The private group of `uid` (a number of this namespace): its primary
// group when that is named after it and lists no one else.
std::optional<gid_t> GroupePrive(const Savoir& s, uid_t uid) {
  const std::optional<uint64_t> dehors = VersDehors(s.uids, uid);
  if (!dehors) return std::nullopt;
  const auto utilisateur = Utilisateur(static_cast<uid_t>(*dehors));
  if (!utilisateur || utilisateur->entree.pw_name == nullptr) return std::nullopt;
  const std::string nom = utilisateur->entree.pw_name;
  const auto groupe = Groupe(utilisateur->entree.pw_gid);
  if (!groupe || groupe->entree.gr_name == nullptr || nom != groupe->entree.gr_name) {
    return std::nullopt;
  }
  for (char** membre = groupe->entree.gr_mem; membre && *membre; ++membre) {
    if (nom != *membre) return std::nullopt;
  }
  const std::optional<uint64_t> dedans = VersDedans(s.gids, utilisateur->entree.pw_gid);
  if (!dedans) return std::nullopt;
  return static_cast<gid_t>(*dedans);
}

// The home of the effective user, and the directories above it on its path
// without links.
void TrouverFoyer(Savoir* s) {
  const std::optional<uint64_t> dehors = VersDehors(s->uids, s->moi);
  if (!dehors) return;
  const auto utilisateur = Utilisateur(static_cast<uid_t>(*dehors));
  if (!utilisateur || utilisateur->entree.pw_dir == nullptr ||
      utilisateur->entree.pw_dir[0] != '/') {
    return;
  }
  std::unique_ptr<char, decltype(&std::free)> resolu(realpath(utilisateur->entree.pw_dir, nullptr),
                                                     &std::free);
  struct stat etat;
  if (!resolu || stat(resolu.get(), &etat) != 0 || !S_ISDIR(etat.st_mode)) return;
  const std::string chemin = resolu.get();
  std::vector<Identifiant> au_dessus;
  // "/" has nothing above it; "/home/a" has "/" and "/home".
  for (size_t fin = 0; chemin.size() > 1 && (fin = chemin.find('/', fin)) != std::string::npos;
       ++fin) {
    struct stat parent;
    if (stat(fin == 0 ? "/" : chemin.substr(0, fin).c_str(), &parent) != 0) return;
    au_dessus.push_back(De(parent));
  }
  s->foyer = utilisateur->entree.pw_dir;
  s->id_foyer = De(etat);
  s->au_dessus = std::move(au_dessus);
}

// glibc's password and group lookups dereference a null pointer when the
// state they allocate on their first call cannot be had (SIGSEGV in
// nss_database_check_reload_and_get, under an address-space limit). They
// are called only once this thread has just had, and given back, more than
// they allocate: short of it, learning fails as any allocation does, with
// std::bad_alloc, rather than by a crash.
void AssezPourLesBases() {
  constexpr size_t kReserve = 64 << 10;
  void* reserve = std::malloc(kReserve);
  if (reserve == nullptr) throw std::bad_alloc();
  std::free(reserve);
}

// Never freed: checks may run from destructors at exit, and a process whose
// effective user changes keeps the few it had. Throws std::bad_alloc when
// memory runs out.
const Savoir* Apprendre(uid_t moi) {
  auto s = std::make_unique<Savoir>();
  s->moi = moi;
  s->uids = LireCorrespondances("/proc/self/uid_map");
  s->gids = LireCorrespondances("/proc/self/gid_map");
  s->premier_espace = PremierEspace(s->uids);
  std::ifstream debordement("/proc/sys/kernel/overflowuid");
  unsigned long valeur = 0;
  if (debordement >> valeur) s->debordement = static_cast<uid_t>(valeur);
  AssezPourLesBases();
  s->prive_moi = GroupePrive(*s, moi);
  s->prive_root = moi == 0 ? s->prive_moi : GroupePrive(*s, 0);
  TrouverFoyer(s.get());
  return s.release();
}

// What is known for the effective user of the moment. Without a lock, so
// that a child forked while another thread looked does not wait for it:
// threads that find nothing both look, and one of them keeps its answer.
const Savoir& Connaissances() {
  static std::atomic<const Savoir*> cache{nullptr};
  const uid_t moi = geteuid();
  const Savoir* connu = cache.load(std::memory_order_acquire);
  if (connu != nullptr && connu->moi == moi) return *connu;
  const Savoir* neuf = Apprendre(moi);
  // What it replaces may still be read by other threads: it is kept.
  while (!cache.compare_exchange_weak(connu, neuf, std::memory_order_acq_rel)) {
    if (connu != nullptr && connu->moi == moi) {
      delete neuf;
      return *connu;
    }
  }
  return *neuf;
}

}  // namespace

namespace {

// The overflow uid stands for every owner the namespace does not map,
// unless it is mapped itself (a namespace that maps "nobody"): then it is
// an ordinary user, and as much someone else.
bool Deborde(const Savoir& s, uid_t uid) {
  return !s.premier_espace && uid == s.debordement && !VersDehors(s.uids, uid);
}

}  // namespace

bool HorsDeLEspace(uid_t uid) { return Deborde(Connaissances(), uid); }

bool ProprietaireDeConfiance(uid_t uid) {
  const Savoir& s = Connaissances();
  if (Deborde(s, uid)) return false;
  return uid == 0 || uid == s.moi;
}

bool SeulLeProprietairePeutEcrire(const struct stat& etat) {
  if (etat.st_mode & S_IWOTH) return false;
  if ((etat.st_mode & S_IWGRP) == 0) return true;
  const Savoir& s = Connaissances();
  std::optional<gid_t> prive;
  if (etat.st_uid == s.moi) {
    prive = s.prive_moi;
  } else if (etat.st_uid == 0) {
    prive = s.prive_root;
  }
  return prive && *prive == etat.st_gid && ProprietaireDeConfiance(etat.st_uid);
}

std::string Foyer() { return Connaissances().foyer; }

bool EstLeFoyer(const struct stat& etat) {
  const Savoir& s = Connaissances();
  return s.id_foyer && *s.id_foyer == De(etat);
}

bool AuDessusDuFoyer(const struct stat& etat) {
  for (const Identifiant& id : Connaissances().au_dessus) {
    if (id == De(etat)) return true;
  }
  return false;
}

}  // namespace plateforme::confiance
