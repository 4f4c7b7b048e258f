#include "modules/table_modules.h"

#include <dlfcn.h>
#include <link.h>
#include <locale.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstring>

#include "modules/noms_module.h"
#include "plateforme/erreurs.h"
#include "plateforme/langue.h"

namespace plateforme::modules {

namespace {

// Handles are numbers of the table, spread so that none is a small integer
// and none is aligned like a pointer to an object.
constexpr uintptr_t kBasePoignees = 0x4D4F00000001u;
constexpr uintptr_t kPasPoignees = 0x10u;

HMODULE VersPoignee(uintptr_t n) { return reinterpret_cast<HMODULE>(n); }
uintptr_t DePoignee(HMODULE h) { return reinterpret_cast<uintptr_t>(h); }

void* LienDe(void* dl) {
  struct link_map* lien = nullptr;
  if (dlinfo(dl, RTLD_DI_LINKMAP, &lien) != 0) return nullptr;
  return lien;
}

// The path of every module of the process, as the loader names them; the
// executable is named by its own path.
std::vector<std::string> ModulesDuProcessus() {
  std::vector<std::string> noms;
  dl_iterate_phdr(
      [](struct dl_phdr_info* info, size_t, void* donnees) {
        auto* liste = static_cast<std::vector<std::string>*>(donnees);
        liste->emplace_back(info->dlpi_name ? info->dlpi_name : "");
        return 0;
      },
      &noms);
  return noms;
}

bool Correspond(const std::vector<std::string>& candidats, Comparaison comparaison,
                const std::string& chemin) {
  std::string_view compare =
      comparaison == Comparaison::CheminComplet ? std::string_view(chemin) : NomFichier(chemin);
  for (const auto& candidat : candidats) {
    if (EgauxSansCasse(candidat, compare)) return true;
  }
  return false;
}

// The loader's message on its last failure, in the C locale's words: the
// loader translates it into the calling thread's LC_MESSAGES, which the
// programs take from the user, and ErreurDeChargement reads the English.
std::string DerniereErreurDuChargeur() {
  static const locale_t c = newlocale(LC_ALL_MASK, "C", static_cast<locale_t>(nullptr));
  const locale_t avant = c != static_cast<locale_t>(nullptr) ? uselocale(c) : nullptr;
  const char* message = dlerror();
  std::string texte = message != nullptr ? message : "";
  if (avant != static_cast<locale_t>(nullptr)) uselocale(avant);
  return texte;
}

// Sorts a loader failure, as the C locale words it, into the error codes of
// the platform.
DWORD ErreurDeChargement(const std::string& message) {
  if (message.find("cannot open shared object file") != std::string::npos &&
      message.find("Too many open files") == std::string::npos) {
    return message.find("Permission denied") != std::string::npos ? ERROR_ACCESS_DENIED
                                                                  : ERROR_MOD_NOT_FOUND;
  }
  if (message.find("undefined symbol") != std::string::npos) return ERROR_PROC_NOT_FOUND;
  // Out of file descriptors (ulimit -n): the file may be sound.
  if (message.find("Too many open files") != std::string::npos) return ERROR_TOO_MANY_OPEN_FILES;
  // Out of address space or memory: the file may be sound.
  if (message.find("failed to map segment") != std::string::npos ||
      message.find("Cannot allocate memory") != std::string::npos) {
    return ERROR_NOT_ENOUGH_MEMORY;
  }
  return ERROR_BAD_FORMAT;
}

}  // namespace

TableModules& TableModules::Instance() {
  // Never destroyed: modules may be looked up from destructors at exit.
  static TableModules* table = new TableModules;
  return *table;
}

HMODULE TableModules::Adopter(void* dl, const std::string& chemin, uint32_t increment,
                              Duree duree) {
  void* lien = LienDe(dl);
  if (lien == nullptr) {
    dlclose(dl);
    return nullptr;
  }
  bool deja = false;
  uintptr_t poignee;
  {
    std::lock_guard<std::mutex> verrou(mutex_);
    auto it = par_lien_.find(lien);
    if (it != par_lien_.end()) {
      deja = true;
      poignee = it->second;
      modules_[poignee].compte += increment;
    } else {
      poignee = kBasePoignees + kPasPoignees * suivant_++;
      modules_.emplace(poignee, Module{dl, lien, chemin, increment, duree == Duree::Permanent});
      par_lien_.emplace(lien, poignee);
    }
  }
  // The entry already holds a reference of its own.
  if (deja) dlclose(dl);
  return VersPoignee(poignee);
}

HMODULE TableModules::Charger(const std::string& chemin, DWORD* erreur, std::string* raison) {
  struct stat etat;
  if (stat(chemin.c_str(), &etat) != 0) {
    *erreur = errno == EACCES ? ERROR_ACCESS_DENIED : ERROR_MOD_NOT_FOUND;
    *raison = chemin + ": " + std::strerror(errno);
    return nullptr;
  }
  if (!S_ISREG(etat.st_mode)) {
    *erreur = ERROR_BAD_FORMAT;
    *raison = Former(_("%s: not a regular file"), {chemin});
    return nullptr;
  }
  void* dl = dlopen(chemin.c_str(), RTLD_NOW | RTLD_LOCAL);
  if (dl == nullptr) {
    const std::string message = DerniereErreurDuChargeur();
    *raison = !message.empty() ? message : Former(_("%s: cannot be loaded"), {chemin});
    *erreur = ErreurDeChargement(*raison);
    return nullptr;
  }
  HMODULE module = Adopter(dl, chemin, 1, Duree::Dechargeable);
  if (module == nullptr) {
    *erreur = ERROR_BAD_FORMAT;
    *raison = Former(_("%s: the loader gave no link map"), {chemin});
  }
  return module;
}

HMODULE TableModules::TrouverParNom(const std::vector<std::string>& candidats,
                                    Comparaison comparaison, uint32_t increment) {
  {
    std::lock_guard<std::mutex> verrou(mutex_);
    for (auto& [poignee, module] : modules_) {
      if (Correspond(candidats, comparaison, module.chemin)) {
        module.compte += increment;
        return VersPoignee(poignee);
      }
    }
  }
  // Not handed out yet: a module that the process loaded by other means.
  for (const auto& nom : ModulesDuProcessus()) {
    if (nom.empty()) {
      if (Correspond(candidats, comparaison, CheminExecutable())) {
        HMODULE executable = Executable();
        if (increment != 0 && !Referencer(executable, Duree::Dechargeable)) return nullptr;
        return executable;
      }
      continue;
    }
    if (!Correspond(candidats, comparaison, CheminAbsolu(nom))) continue;
    // Taken by LoadLibraryA, the entry is held by its references like any
    // other; found by a look-up alone, nothing would ever give it back.
    void* dl = dlopen(nom.c_str(), RTLD_LAZY | RTLD_NOLOAD);
    if (dl != nullptr)
      return Adopter(dl, CheminAbsolu(nom), increment,
                     increment == 0 ? Duree::Permanent : Duree::Dechargeable);
  }
  return nullptr;
}

HMODULE TableModules::TrouverParAdresse(const void* adresse) {
  Dl_info info;
  struct link_map* lien = nullptr;
  if (dladdr1(adresse, &info, reinterpret_cast<void**>(&lien), RTLD_DL_LINKMAP) == 0 ||
      lien == nullptr) {
    return nullptr;
  }
  {
    std::lock_guard<std::mutex> verrou(mutex_);
    auto it = par_lien_.find(lien);
    if (it != par_lien_.end()) return VersPoignee(it->second);
  }
  bool executable = lien->l_name == nullptr || lien->l_name[0] == '\0';
  if (executable) return Executable();
  void* dl = dlopen(lien->l_name, RTLD_LAZY | RTLD_NOLOAD);
  return dl == nullptr ? nullptr : Adopter(dl, CheminAbsolu(lien->l_name), 0, Duree::Permanent);
}

HMODULE TableModules::Executable() {
  void* dl = dlopen(nullptr, RTLD_LAZY);
  return dl == nullptr ? nullptr : Adopter(dl, CheminExecutable(), 0, Duree::Permanent);
}

bool TableModules::Referencer(HMODULE module, Duree duree) {
  std::lock_guard<std::mutex> verrou(mutex_);
  auto it = modules_.find(DePoignee(module));
  if (it == modules_.end()) return false;
  if (duree == Duree::Permanent) {
    it->second.permanent = true;
  } else {
    ++it->second.compte;
  }
  return true;
}

bool TableModules::Dereferencer(HMODULE module) {
  void* a_fermer = nullptr;
  {
    std::lock_guard<std::mutex> verrou(mutex_);
    auto it = modules_.find(DePoignee(module));
    if (it == modules_.end()) return false;
    Module& m = it->second;
    if (m.compte > 0) --m.compte;
    if (m.compte == 0 && !m.permanent) {
      a_fermer = m.dl;
      par_lien_.erase(m.lien);
      modules_.erase(it);
    }
  }
  // Outside the lock: the module's destructors may call back into the table.
  if (a_fermer != nullptr) dlclose(a_fermer);
  return true;
}

void* TableModules::Symbole(HMODULE module, const char* nom, DWORD* erreur) {
  void* dl;
  void* lien;
  {
    std::lock_guard<std::mutex> verrou(mutex_);
    auto it = modules_.find(DePoignee(module));
    if (it == modules_.end()) {
      *erreur = ERROR_INVALID_HANDLE;
      return nullptr;
    }
    dl = it->second.dl;
    lien = it->second.lien;
  }
  // The caller holds a reference (or the module is permanent), so `dl`
  // stays valid without the lock.
  void* adresse = dlsym(dl, nom);
  if (adresse != nullptr) {
    // dlsym also searches the module's dependencies; only its own symbols
    // are its exports.
    Dl_info info;
    void* proprietaire = nullptr;
    if (dladdr1(adresse, &info, &proprietaire, RTLD_DL_LINKMAP) != 0 && proprietaire == lien) {
      return adresse;
    }
  }
  *erreur = ERROR_PROC_NOT_FOUND;
  return nullptr;
}

bool TableModules::Chemin(HMODULE module, std::string* chemin) {
  std::lock_guard<std::mutex> verrou(mutex_);
  auto it = modules_.find(DePoignee(module));
  if (it == modules_.end()) return false;
  *chemin = it->second.chemin;
  return true;
}

}  // namespace plateforme::modules
