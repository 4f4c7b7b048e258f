#include "client/Arbre.h"

#include <errno.h>
#include <fcntl.h>
#include <sched.h>
#include <sys/file.h>
#include <sys/resource.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <memory>
#include <mutex>
#include <new>
#include <system_error>
#include <thread>

#include "bibliothèques/src/ChargeurCOM.h"
#include "client/AnalyseArbre.h"
#include "client/ContexteArbre.h"
#include "client/Echecs.h"
#include "client/FabriquesPartagees.h"
#include "client/GardeSignaux.h"
#include "client/IndexArbre.h"
#include "client/LotPages.h"
#include "client/Ordonnanceur.h"
#include "client/OuvertureSansLien.h"
#include "client/Parallele.h"
#include "client/ResolutionInclusions.h"
#include "plateforme/langue.h"

namespace {

// How many processors this process may run on; 1 when the system will not
// say.
int ProcesseursPermis() {
  cpu_set_t permis;
  CPU_ZERO(&permis);
  if (sched_getaffinity(0, sizeof permis, &permis) != 0) return 1;
  return std::max(1, CPU_COUNT(&permis));
}

constexpr const char* kIndex = "index.html";
// Hints name at most this many files; the rest are counted.
constexpr size_t kNommesMax = 10;
// The most pages that wait, each with its descriptor, for one commit.
constexpr size_t kLotMax = 1024;

// What a page's record holds that the run must match: the page options and
// the title's spelling.
std::string Options(const ContexteArbre& c) {
  std::string options;
  for (const std::string& option : c.ligne.options_page) options += option + " ";
  return options + "\n" + c.titre_pages;
}

// PAGE_DIR open, made first (with the directories above it) when missing.
Descripteur OuvrirPages(const std::string& chemin) {
  Descripteur fd(::open(chemin.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC));
  if (fd.Valide() || errno != ENOENT) return fd;
  for (size_t barre = chemin.find('/', 1); barre != std::string::npos;
       barre = chemin.find('/', barre + 1)) {
    ::mkdir(chemin.substr(0, barre).c_str(), 0777);
  }
  if (::mkdir(chemin.c_str(), 0777) != 0 && errno != EEXIST) return Descripteur();
  return Descripteur(::open(chemin.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC));
}

// The whole of the regular file nom in repertoire, not through a link.
// False when there is none, or it cannot be read.
bool LireFichier(int repertoire, const char* nom, std::string* texte) {
  Descripteur fd = OuvrirFichierSansLien(repertoire, nom);
  struct stat etat;
  if (!fd.Valide() || ::fstat(fd.Numero(), &etat) != 0) return false;
  // Read in one go at its size (the manifest of a large tree is megabytes),
  // then to its end, should it have grown.
  texte->assign(static_cast<size_t>(etat.st_size) + 1, '\0');
  size_t fait = 0;
  for (;;) {
    if (fait == texte->size()) texte->resize(2 * texte->size());
    const ssize_t lu = ::read(fd.Numero(), texte->data() + fait, texte->size() - fait);
    if (lu < 0 && errno == EINTR) continue;
    if (lu < 0) return false;
    if (lu == 0) break;
    fait += static_cast<size_t>(lu);
  }
  texte->resize(fait);
  return true;
}

// Writes texte as the file nom of PAGE_DIR, whole or not at all, and sets
// *place to the file in place. Returns 0 or an errno value.
int EcrireFichier(ContexteArbre& c, LotPages& lot, const std::string& nom, const std::string& texte,
                  EtatPage* place) {
  struct stat etat;
  if (::fstat(c.pages.Numero(), &etat) != 0) return errno;
  auto repertoire = std::make_shared<Descripteur>(::fcntl(c.pages.Numero(), F_DUPFD_CLOEXEC, 0));
  if (!repertoire->Valide()) return errno;
  PageArbre page;
  if (const int erreur = LotPages::Creer(repertoire, etat.st_dev, nom, &page); erreur != 0) {
    return erreur;
  }
  for (size_t fait = 0; fait < texte.size();) {
    const ssize_t ecrit = ::write(page.Fichier(), texte.data() + fait, texte.size() - fait);
    if (ecrit < 0 && errno == EINTR) continue;
    if (ecrit < 0) return errno;
    fait += static_cast<size_t>(ecrit);
  }
  return lot.Valider(std::move(page), place);
}

// Decides which pages this run writes. Returns an empty string, or why the
// run is refused before anything is written: a page would land on a source.
std::string Planifier(ContexteArbre& c) {
  struct stat etat;
  if (::fstatat(c.pages.Numero(), kIndex, &etat, AT_SYMLINK_NOFOLLOW) == 0 &&
      S_ISREG(etat.st_mode) && c.arbre.EstUneSource(etat)) {
    return plateforme::Former(_("cannot write %s: it is a file of the source tree"),
                              {Cite(c.CheminDansPages(kIndex))});
  }
  std::mutex mutex;
  std::string refus;  // under mutex
  EnParallele(c.travaux.size(), c.taches, [&](size_t debut, size_t fin, int) {
    RepertoireCourant repertoires(c.pages.Numero(), false);
    for (size_t i = debut; i < fin; ++i) {
      TravailArbre& t = c.travaux[i];
      if (t.illisible) continue;
      const std::string& relatif = c.Relatif(t);
      if (relatif == "index") {
        t.echoue = true;
        c.Echouer(plateforme::Former(_("cannot create %s: it would be the index of the pages"),
                                     {Cite(c.CheminPage(relatif))}));
        continue;
      }
      EtatPage page;
      struct stat etat;
      const auto repertoire = repertoires.Ouvrir(RepertoireDe(relatif));
      if (repertoire != nullptr &&
          ::fstatat(repertoire->Numero(), (std::string(NomDe(relatif)) + ".html").c_str(), &etat,
                    AT_SYMLINK_NOFOLLOW) == 0 &&
          S_ISREG(etat.st_mode)) {
        if (c.arbre.EstUneSource(etat)) {
          std::lock_guard<std::mutex> verrou(mutex);
          if (refus.empty()) {
            refus = plateforme::Former(_("cannot write %s: it is a file of the source tree"),
                                       {Cite(c.CheminPage(relatif))});
          }
          continue;
        }
        t.page_existe = true;
        page = EtatPage::De(etat);
      }
      const EnregistrementPage* ancien = c.ancien_valable ? c.ancien.Trouver(relatif) : nullptr;
      const bool tient = ancien != nullptr && t.page_existe && ancien->source == t.etat &&
                         ancien->cibles == t.cibles && ancien->page == page;
      t.a_convertir = !tient;
      if (tient) t.page = page;
    }
  });
  return refus;
}

// Removes the pages of the old manifest whose source has no page any more,
// when the page is still the file this program wrote. Returns how many, and
// sets *gardes to the records of those it could not remove.
size_t Retirer(ContexteArbre& c, std::vector<const EnregistrementPage*>* gardes) {
  RepertoireCourant repertoires(c.pages.Numero(), false);
  size_t retires = 0;
  for (const EnregistrementPage& ancien : c.ancien.pages) {
    const ArbreSource::Noeud* noeud = c.arbre.Trouver(ancien.chemin);
    if (noeud != nullptr && noeud->genre == ArbreSource::Genre::kFichier &&
        c.travail[noeud->fichier] >= 0) {
      continue;  // it still has one
    }
    const auto repertoire = repertoires.Ouvrir(RepertoireDe(ancien.chemin));
    if (repertoire == nullptr) continue;
    const std::string nom = std::string(NomDe(ancien.chemin)) + ".html";
    struct stat etat;
    if (::fstatat(repertoire->Numero(), nom.c_str(), &etat, AT_SYMLINK_NOFOLLOW) != 0 ||
        !S_ISREG(etat.st_mode) || !(EtatPage::De(etat) == ancien.page)) {
      continue;  // gone, or no longer the page written here
    }
    if (::unlinkat(repertoire->Numero(), nom.c_str(), 0) != 0) {
      c.Echouer(plateforme::Former(_("cannot remove %s: %s"),
                                   {Cite(c.CheminPage(ancien.chemin)), Raison(errno)}));
      gardes->push_back(&ancien);
      continue;
    }
    ++retires;
  }
  return retires;
}

// Room for the descriptors of the pages waiting for a commit.
size_t CapaciteLot(int taches) {
  rlimit limite;
  if (::getrlimit(RLIMIT_NOFILE, &limite) != 0) return 16;
  if (limite.rlim_cur < limite.rlim_max) {
    rlimit voulue = limite;
    voulue.rlim_cur = std::min<rlim_t>(limite.rlim_max, 1 << 16);
    if (::setrlimit(RLIMIT_NOFILE, &voulue) == 0) limite = voulue;
  }
  // Each pipeline holds some ten descriptors, the walk's directories a few
  // more; each waiting page its file and perhaps its directory.
  const rlim_t reserve = 64 + 10 * static_cast<rlim_t>(taches);
  if (limite.rlim_cur <= reserve + 2) return 1;
  return std::min<size_t>(kLotMax, static_cast<size_t>((limite.rlim_cur - reserve) / 2));
}

std::string Nombre(size_t n) { return std::to_string(n); }

// The first kNommesMax of noms, then how many more.
std::string Enumerer(const std::vector<std::string>& noms) {
  std::string texte;
  for (size_t i = 0; i < noms.size() && i < kNommesMax; ++i) {
    texte += (i > 0 ? ", " : "") + noms[i];
  }
  if (noms.size() > kNommesMax) {
    texte += plateforme::Former(_(" and %s more"), {Nombre(noms.size() - kNommesMax)});
  }
  return texte;
}

}  // namespace

int ExecuterArbre(const LigneArbre& ligne, ServicesFils& fils, std::ostream& erreurs) {
  const auto depart = std::chrono::steady_clock::now();
  ContexteArbre c(ligne, erreurs, ::isatty(STDERR_FILENO) == 1);
  const auto refuser = [&](const std::string& raison) {
    c.console.Dire(raison);
    return 1;
  };
  if (!garde_signaux::Installer()) {
    return refuser(
        plateforme::Former(_("cannot create a thread: %s"), {RaisonNoyau(GetLastError())}));
  }
  c.taches = ligne.taches > 0 ? ligne.taches : ProcesseursPermis();
  c.titre_pages = ligne.pages;
  while (c.titre_pages.size() > 1 && c.titre_pages.back() == '/') c.titre_pages.pop_back();

  std::vector<std::string> repertoires;
  for (const std::string& repertoire : ligne.inclusions) {
    std::string normalise;
    if (!NormaliserRelatif(repertoire, &normalise)) {
      return refuser(
          plateforme::Former(_("-I %s: a directory of the source tree is expected, relative to it"),
                             {Cite(repertoire)}));
    }
    repertoires.push_back(std::move(normalise));
  }
  // The two directories, before anything else is read or written.
  c.racine = Descripteur(::open(ligne.source.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC));
  if (!c.racine.Valide()) {
    return refuser(
        plateforme::Former(_("cannot read %s: %s"), {Cite(ligne.source), Raison(errno)}));
  }
  c.pages = OuvrirPages(ligne.pages);
  if (!c.pages.Valide()) {
    return refuser(
        plateforme::Former(_("cannot create %s: %s"), {Cite(ligne.pages), Raison(errno)}));
  }
  struct stat etat_source, etat_pages;
  if (::fstat(c.racine.Numero(), &etat_source) != 0 ||
      ::fstat(c.pages.Numero(), &etat_pages) != 0) {
    return refuser(
        plateforme::Former(_("cannot read %s: %s"), {Cite(ligne.source), Raison(errno)}));
  }
  if (IdentiteFichier::De(etat_source).Est(etat_pages)) {
    return refuser(
        plateforme::Former(_("%1$s is the source directory %2$s; its files would be overwritten"),
                           {Cite(ligne.pages), Cite(ligne.source)}));
  }
  // One run at a time per PAGE_DIR: another's renames and manifest would
  // cross this one's.
  if (::flock(c.pages.Numero(), LOCK_EX | LOCK_NB) != 0 && errno == EWOULDBLOCK) {
    return refuser(
        plateforme::Former(_("another quelvar is writing pages in %s; try again once it is done"),
                           {Cite(ligne.pages)}));
  }
  std::string racine_reelle;
  if (char* reel = ::realpath(ligne.source.c_str(), nullptr)) {
    racine_reelle = reel;
    std::free(reel);
  }

  const std::string options = Options(c);
  // The old manifest is read while the tree is walked: one waits on the
  // system, the other on the processor.
  const auto lire_manifeste = [&] {
    std::string texte;
    // A damaged one is no record: every page is made again, none removed.
    if (LireFichier(c.pages.Numero(), Manifeste::kNom, &texte) &&
        Manifeste::Lire(texte, &c.ancien)) {
      c.ancien_valable = c.ancien.version == QUELVAR_VERSION && c.ancien.options == options;
    }
  };
  std::vector<std::string> echecs;
  {
    std::thread lecteur;
    try {
      lecteur = std::thread(lire_manifeste);
    } catch (const std::system_error&) {
      lire_manifeste();
    }
    c.arbre.Parcourir(c.racine.Numero(), ligne.source, IdentiteFichier::De(etat_pages), c.taches,
                      &echecs);
    if (lecteur.joinable()) lecteur.join();
  }
  for (const std::string& echec : echecs) c.Echouer(echec);
  const ResolutionInclusions resolution(c.arbre, repertoires, racine_reelle);
  AnalyserArbre(c, resolution);
  if (const std::string refus = Planifier(c); !refus.empty()) return refuser(refus);

  LotPages lot(CapaciteLot(c.taches), c.arbre);
  try {
    ChargeurCOM chargeur(ChargeurCOM::MultiFil);
    // Released before the runtime is left, which unloads the servers.
    FabriquesPartagees fabriques;
    Ordonnanceur ordonnanceur(c, fils, fabriques, lot);
    ordonnanceur.Executer();
  } catch (const ChargeurCOM::ErreurChargement&) {
    c.Echouer(_("cannot enter the component runtime"));
  }

  std::vector<const EnregistrementPage*> gardes;
  const size_t retires = Retirer(c, &gardes);

  // The index: every file that has a page, old or new.
  std::vector<EntreeIndex> entrees;
  size_t convertis = 0, inchanges = 0, echoues = 0;
  // The hints, named in one line each.
  std::vector<std::string> utf8, fins_texte;
  for (const TravailArbre& t : c.travaux) {
    if (t.converti) ++convertis;
    if (!t.a_convertir && !t.illisible && !t.echoue) ++inchanges;
    if (t.echoue || t.illisible) ++echoues;
    if (t.utf8_vu) utf8.push_back(Cite(c.CheminSource(c.Relatif(t))));
    if (t.fin_texte >= 0) {
      fins_texte.push_back(plateforme::Former(
          // TRANSLATORS: a source's path, then the offset of its byte 0x1A, counted from 0.
          _("%1$s at byte offset %2$s"),
          {Cite(c.CheminSource(c.Relatif(t))), std::to_string(t.fin_texte)}));
    }
    if (t.converti || (t.page_existe && !t.illisible)) {
      entrees.push_back({c.Relatif(t), t.etat.taille, t.analyse.lignes});
    }
  }
  // Every record held and no other: the index and the manifest would be
  // written again as they are.
  struct stat etat_index;
  const bool index_la =
      ::fstatat(c.pages.Numero(), kIndex, &etat_index, AT_SYMLINK_NOFOLLOW) == 0 &&
      S_ISREG(etat_index.st_mode);
  const bool inchange = c.ancien_valable && inchanges == c.travaux.size() && retires == 0 &&
                        gardes.empty() && c.ancien.pages.size() == c.travaux.size() && index_la &&
                        EtatPage::De(etat_index) == c.ancien.index;
  bool ecrit = convertis > 0 || retires > 0;
  Manifeste nouveau;
  nouveau.index = c.ancien.index;
  if (!inchange) {
    const std::string index = TexteIndex(ligne.source, std::move(entrees));
    std::string index_ancien;
    if (!index_la || !LireFichier(c.pages.Numero(), kIndex, &index_ancien) ||
        index_ancien != index) {
      if (const int erreur = EcrireFichier(c, lot, kIndex, index, &nouveau.index); erreur != 0) {
        c.Echouer(plateforme::Former(_("cannot write %s: %s"),
                                     {Cite(c.CheminDansPages(kIndex)), Raison(erreur)}));
      }
      ecrit = true;
    } else {
      nouveau.index = EtatPage::De(etat_index);
    }
  }

  // The new manifest: a record for each page this program made and that is
  // still there, whether written now or before.
  if (!inchange) {
    nouveau.version = QUELVAR_VERSION;
    nouveau.options = options;
    for (const TravailArbre& t : c.travaux) {
      const std::string& relatif = c.Relatif(t);
      if (t.converti) {
        nouveau.pages.push_back({relatif, t.etat, t.analyse, t.cibles, t.page});
      } else if (const EnregistrementPage* ancien = c.ancien.Trouver(relatif)) {
        // Unchanged, or failed this time: the page there is still the one
        // this record describes, or none.
        nouveau.pages.push_back(*ancien);
        if (t.repris) nouveau.pages.back().analyse = t.analyse;
      }
    }
    for (const EnregistrementPage* garde : gardes) nouveau.pages.push_back(*garde);
    EtatPage place;
    if (const int erreur = EcrireFichier(c, lot, Manifeste::kNom, nouveau.Texte(), &place);
        erreur != 0) {
      c.Echouer(plateforme::Former(_("cannot write %s: %s"),
                                   {Cite(c.CheminDansPages(Manifeste::kNom)), Raison(erreur)}));
    }
    ecrit = true;
  }
  // The renames on disk too; the pages were whole either way.
  if (ecrit) ::syncfs(c.pages.Numero());

  if (!utf8.empty()) {
    c.console.Dire(plateforme::Former(
        _("%1$s sources look like UTF-8; quelvar --utf8 shows their characters: %2$s"),
        {Nombre(utf8.size()), Enumerer(utf8)}));
  }
  if (!fins_texte.empty()) {
    c.console.Dire(plateforme::Former(
        // TRANSLATORS: how many sources, then the list of "PATH at byte offset N".
        _("%1$s texts end at a byte 0x1A (the end mark of text files) before their file does; "
          "the rest of each is not shown: %2$s"),
        {Nombre(fins_texte.size()), Enumerer(fins_texte)}));
  }
  if (c.console.Terminal()) {
    const std::chrono::duration<double> duree = std::chrono::steady_clock::now() - depart;
    char secondes[32];
    std::snprintf(secondes, sizeof secondes, "%.2f", duree.count());
    c.console.Dire(plateforme::Former(
        _("%1$s files: %2$s converted, %3$s unchanged, %4$s pages removed, %5$s failed, in %6$s s"),
        {Nombre(c.travaux.size()), Nombre(convertis), Nombre(inchanges), Nombre(retires),
         Nombre(echoues), secondes}));
  }
  return c.echec.load() ? 1 : 0;
}
