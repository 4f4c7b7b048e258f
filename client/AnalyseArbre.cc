#include "client/AnalyseArbre.h"

#include <sys/stat.h>

#include <algorithm>
#include <new>

#include "client/Echecs.h"
#include "client/OuvertureSansLien.h"
#include "client/Parallele.h"
#include "plateforme/langue.h"

namespace {

// Reads the source of t for its analysis. Returns 0 or the errno value.
int Lire(const ContexteArbre& contexte, RepertoireCourant& repertoires, TravailArbre& t) {
  const std::string& chemin = contexte.Relatif(t);
  const auto repertoire = repertoires.Ouvrir(RepertoireDe(chemin));
  if (repertoire == nullptr) return errno;
  Descripteur fichier = OuvrirFichierSansLien(repertoire->Numero(), std::string(NomDe(chemin)));
  struct stat etat;
  if (!fichier.Valide() || ::fstat(fichier.Numero(), &etat) != 0) return errno;
  // What was read is the file as it is now, whatever the walk saw.
  t.etat = EtatSource::De(etat);
  return AnalyserSource(fichier.Remettre(), contexte.ligne.page.utf8, &t.analyse);
}

}  // namespace

void AnalyserArbre(ContexteArbre& contexte, const ResolutionInclusions& resolution) {
  const auto& fichiers = contexte.arbre.Fichiers();
  contexte.travail.assign(fichiers.size(), -1);
  auto& travaux = contexte.travaux;
  // Per work item, the file each include name leads to (-1: none).
  std::vector<std::vector<int64_t>> resolus;
  std::vector<uint32_t> nouveaux;
  for (uint32_t i = 0; i < fichiers.size(); ++i) {
    if (fichiers[i].convertible) nouveaux.push_back(i);
  }
  while (!nouveaux.empty()) {
    const size_t premier = travaux.size();
    for (uint32_t f : nouveaux) {
      contexte.travail[f] = static_cast<int32_t>(travaux.size());
      TravailArbre t;
      t.fichier = f;
      t.etat = fichiers[f].etat;
      if (contexte.ancien_valable) {
        EnregistrementPage* ancien = contexte.ancien.Trouver(fichiers[f].chemin);
        if (ancien != nullptr && ancien->source == t.etat) {
          // Moved, not copied: the record gets it back if it is kept.
          t.analyse = std::move(ancien->analyse);
          t.lu = true;
          t.repris = true;
        }
      }
      travaux.push_back(std::move(t));
    }
    resolus.resize(travaux.size());
    EnParallele(travaux.size() - premier, contexte.taches, [&](size_t debut, size_t fin, int) {
      RepertoireCourant repertoires(contexte.racine.Numero(), false);
      for (size_t i = premier + debut; i < premier + fin; ++i) {
        TravailArbre& t = travaux[i];
        try {
          if (!t.lu) {
            const int erreur = Lire(contexte, repertoires, t);
            if (erreur != 0) {
              t.illisible = true;
              contexte.Echouer(plateforme::Former(
                  _("cannot read %s: %s"),
                  {Cite(contexte.CheminSource(contexte.Relatif(t))), Raison(erreur)}));
              continue;
            }
            t.lu = true;
          }
          const std::string& chemin = contexte.Relatif(t);
          for (const Inclusion& inclusion : t.analyse.inclusions) {
            resolus[i].push_back(resolution.Resoudre(chemin, inclusion));
          }
        } catch (const std::bad_alloc&) {
          t.illisible = true;
          contexte.Echouer(plateforme::Former(_("out of memory while reading %s"),
                                              {Cite(contexte.CheminSource(contexte.Relatif(t)))}));
        }
      }
    });
    // The files without an extension that these include, not seen yet.
    nouveaux.clear();
    for (size_t i = premier; i < travaux.size(); ++i) {
      for (int64_t f : resolus[i]) {
        if (f < 0 || contexte.travail[f] != -1) continue;
        const ArbreSource::Fichier& fichier = fichiers[static_cast<size_t>(f)];
        if (!fichier.sans_extension || fichier.convertible) continue;
        contexte.travail[f] = -2;  // on its way
        nouveaux.push_back(static_cast<uint32_t>(f));
      }
    }
    std::sort(nouveaux.begin(), nouveaux.end());
  }
  // Links only to the files that get a page.
  for (size_t i = 0; i < travaux.size(); ++i) {
    TravailArbre& t = travaux[i];
    t.cibles.assign(t.analyse.inclusions.size(), std::string());
    for (size_t j = 0; j < resolus[i].size(); ++j) {
      const int64_t f = resolus[i][j];
      if (f < 0) continue;
      const int32_t cible = contexte.travail[static_cast<size_t>(f)];
      if (cible >= 0 && !travaux[static_cast<size_t>(cible)].illisible) {
        t.cibles[j] = fichiers[static_cast<size_t>(f)].chemin;
      }
    }
  }
  // In the files' order, by folder then by name: that of the index and of
  // the work.
  std::sort(travaux.begin(), travaux.end(),
            [](const TravailArbre& a, const TravailArbre& b) { return a.fichier < b.fichier; });
  for (size_t i = 0; i < travaux.size(); ++i) {
    contexte.travail[travaux[i].fichier] = static_cast<int32_t>(i);
  }
}
