// The in-memory store: a tree of keys in maps, behind one mutex.
#include <map>
#include <mutex>

#include "plateforme/registre_magasin.h"
#include "registre/noms.h"

namespace plateforme {
namespace {

// Owned through the shared_ptr that CreerMagasinMemoire returns; every
// operation holds mutex_ (a batch for all of its own), so it is safe for
// concurrent use.
class MagasinMemoire : public MagasinRegistre {
 public:
  MagasinMemoire() { cles_[kIdRacine]; }

  LONG Ouvrir(IdCle depuis, const CheminCle& chemin, IdCle* cle) override {
    std::lock_guard<std::recursive_mutex> verrou(mutex_);
    return Trouver(depuis, chemin, cle);
  }

  LONG Creer(IdCle depuis, const CheminCle& chemin, IdCle* cle, bool* creee) override {
    std::lock_guard<std::recursive_mutex> verrou(mutex_);
    if (lectures_ > 0) return ERROR_ACCESS_DENIED;
    if (!cles_.count(depuis)) return ERROR_KEY_DELETED;
    IdCle courante = depuis;
    *creee = false;
    for (const std::string& nom : chemin) {
      Cle& parent = cles_[courante];
      auto it = parent.enfants.find(registre::Minuscules(nom));
      if (it != parent.enfants.end()) {
        courante = it->second.id;
        *creee = false;
        continue;
      }
      IdCle id = ++dernier_id_;
      parent.enfants.emplace(registre::Minuscules(nom), Enfant{nom, id});
      cles_[id].parent = courante;
      cles_[id].nom = nom;
      courante = id;
      *creee = true;
    }
    *cle = courante;
    return ERROR_SUCCESS;
  }

  LONG EcrireValeur(IdCle cle, const std::string& nom, DWORD type,
                    const std::string& donnees) override {
    std::lock_guard<std::recursive_mutex> verrou(mutex_);
    if (lectures_ > 0) return ERROR_ACCESS_DENIED;
    auto it = cles_.find(cle);
    if (it == cles_.end()) return ERROR_KEY_DELETED;
    auto& valeurs = it->second.valeurs;
    auto existante = valeurs.find(registre::Minuscules(nom));
    if (existante != valeurs.end()) {
      // Windows keeps the first spelling of a value name too.
      existante->second.type = type;
      existante->second.donnees = donnees;
    } else {
      valeurs.emplace(registre::Minuscules(nom), ValeurRegistre{nom, type, donnees});
    }
    return ERROR_SUCCESS;
  }

  LONG LireValeur(IdCle cle, const std::string& nom, ValeurRegistre* valeur) override {
    std::lock_guard<std::recursive_mutex> verrou(mutex_);
    auto it = cles_.find(cle);
    if (it == cles_.end()) return ERROR_KEY_DELETED;
    auto v = it->second.valeurs.find(registre::Minuscules(nom));
    if (v == it->second.valeurs.end()) return ERROR_FILE_NOT_FOUND;
    *valeur = v->second;
    return ERROR_SUCCESS;
  }

  LONG SousCle(IdCle cle, DWORD index, std::string* nom) override {
    std::lock_guard<std::recursive_mutex> verrou(mutex_);
    auto it = cles_.find(cle);
    if (it == cles_.end()) return ERROR_KEY_DELETED;
    if (index >= it->second.enfants.size()) return ERROR_NO_MORE_ITEMS;
    *nom = std::next(it->second.enfants.begin(), index)->second.nom;
    return ERROR_SUCCESS;
  }

  LONG ValeurNumero(IdCle cle, DWORD index, ValeurRegistre* valeur) override {
    std::lock_guard<std::recursive_mutex> verrou(mutex_);
    auto it = cles_.find(cle);
    if (it == cles_.end()) return ERROR_KEY_DELETED;
    if (index >= it->second.valeurs.size()) return ERROR_NO_MORE_ITEMS;
    *valeur = std::next(it->second.valeurs.begin(), index)->second;
    return ERROR_SUCCESS;
  }

  LONG SupprimerCle(IdCle depuis, const CheminCle& chemin) override {
    std::lock_guard<std::recursive_mutex> verrou(mutex_);
    if (lectures_ > 0) return ERROR_ACCESS_DENIED;
    IdCle cible;
    if (LONG code = Trouver(depuis, chemin, &cible); code != ERROR_SUCCESS) return code;
    if (cible == kIdRacine) return ERROR_ACCESS_DENIED;
    Cle& cle = cles_[cible];
    if (!cle.enfants.empty()) return ERROR_ACCESS_DENIED;
    cles_[cle.parent].enfants.erase(registre::Minuscules(cle.nom));
    cles_.erase(cible);
    return ERROR_SUCCESS;
  }

  LONG SupprimerValeur(IdCle cle, const std::string& nom) override {
    std::lock_guard<std::recursive_mutex> verrou(mutex_);
    if (lectures_ > 0) return ERROR_ACCESS_DENIED;
    auto it = cles_.find(cle);
    if (it == cles_.end()) return ERROR_KEY_DELETED;
    return it->second.valeurs.erase(registre::Minuscules(nom)) ? ERROR_SUCCESS
                                                               : ERROR_FILE_NOT_FOUND;
  }

  LONG EnUneFois(Lot lot, const std::function<LONG()>& corps) override {
    std::lock_guard<std::recursive_mutex> verrou(mutex_);
    if (lot == Lot::kLecture) {
      // Nothing to undo: the writes inside are refused.
      ++lectures_;
      struct Fin {
        int& lectures;
        ~Fin() { --lectures; }
      } fin{lectures_};
      return corps();
    }
    if (lectures_ > 0) return ERROR_ACCESS_DENIED;
    // The keys as they were, put back on failure. dernier_id_ stays: an id
    // given inside, which a handle may hold, is never given again.
    std::map<IdCle, Cle> avant = cles_;
    LONG code;
    try {
      code = corps();
    } catch (...) {
      cles_ = std::move(avant);
      throw;
    }
    if (code != ERROR_SUCCESS) cles_ = std::move(avant);
    return code;
  }

 private:
  struct Enfant {
    std::string nom;
    IdCle id;
  };
  struct Cle {
    IdCle parent = 0;
    std::string nom;
    // Both keyed by the lower-cased name, which orders them as SQLite's
    // NOCASE does.
    std::map<std::string, Enfant> enfants;
    std::map<std::string, ValeurRegistre> valeurs;
  };

  // REQUIRES: mutex_ held.
  LONG Trouver(IdCle depuis, const CheminCle& chemin, IdCle* cle) {
    auto it = cles_.find(depuis);
    if (it == cles_.end()) return ERROR_KEY_DELETED;
    IdCle courante = depuis;
    for (const std::string& nom : chemin) {
      auto& enfants = cles_[courante].enfants;
      auto e = enfants.find(registre::Minuscules(nom));
      if (e == enfants.end()) return ERROR_FILE_NOT_FOUND;
      courante = e->second.id;
    }
    *cle = courante;
    return ERROR_SUCCESS;
  }

  // Recursive: the operations of a batch take it again on its thread.
  std::recursive_mutex mutex_;
  std::map<IdCle, Cle> cles_;
  IdCle dernier_id_ = kIdRacine;
  int lectures_ = 0;  // read batches running: writes are refused
};

}  // namespace

std::shared_ptr<MagasinRegistre> CreerMagasinMemoire() {
  return std::make_shared<MagasinMemoire>();
}

}  // namespace plateforme
