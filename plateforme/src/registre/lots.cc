#include "registre/lots.h"

#include <string>
#include <vector>

#include "plateforme/registre.h"
#include "registre/faute_fichier.h"
#include "registre/noms.h"
#include "registre/poignees.h"
#include "registre/sans_exception.h"

namespace plateforme::registre {
namespace {

// A plain pointer, so that no thread registers a destructor for it: the
// shared_ptr it points to lives in the batch's frame.
thread_local const std::shared_ptr<MagasinRegistre>* magasin_du_fil = nullptr;

// A key on the way down a subtree: its id and its name below the one
// before it.
struct Niveau {
  IdCle cle;
  std::string nom;
};

// Deletes `chemin` below `depuis`, `profondeur` levels below the root,
// with everything below it, deepest keys first, through `magasin`'s own
// operations. Without recursion: a tree may be 512 levels deep, and this
// may run on a server's thread with a small stack.
// REQUIRES: `chemin` is not empty; runs inside a batch of `magasin`.
LONG SupprimerArbre(MagasinRegistre& magasin, IdCle depuis, const CheminCle& chemin,
                    size_t profondeur) {
  IdCle cible = 0;
  if (LONG code = magasin.Ouvrir(depuis, chemin, &cible)) return code;
  const size_t profondeur_cible = profondeur + chemin.size();
  // From the key to delete down to the one being emptied.
  std::vector<Niveau> pile{{cible, ""}};
  while (true) {
    std::string nom;
    LONG code = magasin.SousCle(pile.back().cle, 0, &nom);
    if (code == ERROR_SUCCESS) {
      // A name that would open the key itself, or a level deeper than any
      // key lies: only a damaged file gives one (the store checks its tree
      // too), and the walk ends there.
      if (nom.empty() || profondeur_cible + pile.size() > kProfondeurMax) return ERROR_BADDB;
      IdCle enfant = 0;
      if ((code = magasin.Ouvrir(pile.back().cle, {nom}, &enfant))) return code;
      pile.push_back({enfant, std::move(nom)});
      continue;
    }
    if (code != ERROR_NO_MORE_ITEMS) return code;
    if (pile.size() == 1) return magasin.SupprimerCle(depuis, chemin);
    const Niveau vide = std::move(pile.back());
    pile.pop_back();
    if ((code = magasin.SupprimerCle(pile.back().cle, {vide.nom}))) return code;
  }
}

}  // namespace

const std::shared_ptr<MagasinRegistre>* MagasinDuFil() { return magasin_du_fil; }

MagasinDuLot::MagasinDuLot(const std::shared_ptr<MagasinRegistre>& magasin)
    : avant_(magasin_du_fil) {
  magasin_du_fil = &magasin;
}

MagasinDuLot::~MagasinDuLot() { magasin_du_fil = avant_; }

}  // namespace plateforme::registre

extern "C" {

LONG WINAPI ExecuterLotRegistre(DWORD dwLot, PCORPS_LOT_REGISTRE lpCorps, LPVOID lpContexte) {
  return plateforme::registre::SansException([&]() -> LONG {
    if (lpCorps == nullptr || (dwLot != LOT_REGISTRE_LECTURE && dwLot != LOT_REGISTRE_ECRITURE)) {
      return ERROR_INVALID_PARAMETER;
    }
    const std::shared_ptr<plateforme::MagasinRegistre> magasin = plateforme::MagasinCourant();
    plateforme::registre::MagasinDuLot fixe(magasin);
    LONG du_corps = ERROR_SUCCESS;
    const LONG code = magasin->EnUneFois(
        dwLot == LOT_REGISTRE_LECTURE ? plateforme::Lot::kLecture : plateforme::Lot::kEcriture,
        [&] { return du_corps = lpCorps(lpContexte); });
    // The body's own calls noted theirs; what else fails is the file's, to
    // begin or to commit.
    return code == du_corps ? code : plateforme::registre::NoterFaute(code);
  });
}

LONG WINAPI SupprimerArbreRegistreA(HKEY hKey, LPCSTR lpSubKey) {
  return plateforme::registre::SansException([&]() -> LONG {
    plateforme::registre::Poignee parent;
    if (!plateforme::registre::TrouverPoignee(hKey, &parent)) return ERROR_INVALID_HANDLE;
    plateforme::CheminCle chemin;
    if (LONG code = plateforme::registre::DecouperChemin(lpSubKey, &chemin)) return code;
    // The key itself, HKEY_CLASSES_ROOT included, is never the subtree.
    if (chemin.empty()) return ERROR_INVALID_PARAMETER;
    if (parent.profondeur + chemin.size() > plateforme::kProfondeurMax) {
      return ERROR_INVALID_PARAMETER;
    }
    plateforme::MagasinRegistre& magasin = *parent.magasin;
    return plateforme::registre::NoterFaute(magasin.EnUneFois(plateforme::Lot::kSuppression, [&] {
      return plateforme::registre::SupprimerArbre(magasin, parent.cle, chemin, parent.profondeur);
    }));
  });
}

}  // extern "C"
