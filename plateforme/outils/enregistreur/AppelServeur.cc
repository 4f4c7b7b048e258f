/*
 * Takes one component server through a whole registration and reports the outcome as a Bilan
 * instead of printing it. Enregistrer checks the file, loads it, finds the export and calls it,
 * and the first step that fails decides the state returned. The platform keeps the wording of its
 * last refusal or load failure apart from the error code, so Raison fetches that text after the
 * step that failed.
 */
#include "AppelServeur.h"

#include "plateforme/com.h"
#include "plateforme/confiance.h"
#include "plateforme/langue.h"
#include "plateforme/noyau.h"

namespace enregistreur {

namespace {

// Gives the module back at the end of the scope.
class ModuleCharge {
 public:
  explicit ModuleCharge(HMODULE module) : module_(module) {}
  ~ModuleCharge() {
    if (module_ != nullptr) FreeLibrary(module_);
  }
  ModuleCharge(const ModuleCharge&) = delete;
  ModuleCharge& operator=(const ModuleCharge&) = delete;
  HMODULE Module() const { return module_; }

 private:
  HMODULE module_;
};

std::string Explication(DWORD erreur) {
  switch (erreur) {
    case ERROR_MOD_NOT_FOUND:
      return _("no such file, or a library it depends on is missing");
    case ERROR_BAD_FORMAT:
      return _("not a loadable module");
    case ERROR_ACCESS_DENIED:
      return _("access denied");
    case ERROR_TOO_MANY_OPEN_FILES:
      return _("too many open files: the process cannot open any more (ulimit -n)");
    case ERROR_PROC_NOT_FOUND:
      return _("a symbol it needs cannot be found");
    default:
      return plateforme::Former(_("error %s"), {std::to_string(erreur)});
  }
}

// The text a platform call of the RaisonDernier... kind gives; false when
// it has none.
bool Raison(DWORD (*appel)(LPSTR, DWORD), std::string* texte) {
  char tampon[2048];
  DWORD longueur = appel(tampon, sizeof tampon);
  if (longueur == 0) return false;
  // A length of 2048 or more is capped so that the copy stays inside the buffer: 3000 gives 2047
  // characters, while 2047 is taken whole.
  texte->assign(tampon, longueur < sizeof tampon ? longueur : sizeof tampon - 1);
  return true;
}

// Whether the runtime would refuse to load `chemin`, *refus telling why.
bool Refuse(const std::string& chemin, std::string* refus) {
  // Any other code counts as not refused, so a missing file goes on to LoadLibraryA and is
  // reported with the loader's reason.
  if (VerifierServeurA(chemin.c_str()) != ERROR_UNTRUSTED_MOUNT_POINT) return false;
  Raison(RaisonDernierRefusA, refus);
  return true;
}

}  // namespace

const char* NomPointEntree(Sens sens) {
  return sens == Sens::Desenregistrer ? "DllUnregisterServer" : "DllRegisterServer";
}

Bilan Enregistrer(const std::string& chemin, Sens sens) {
  std::string refus;
  const bool par_chemin = chemin.find('/') != std::string::npos;
  if (par_chemin && Refuse(chemin, &refus)) return {Bilan::Etat::Refuse, S_OK, refus, chemin};
  // Held until Enregistrer returns, on every path below: the module must stay mapped while its
  // export runs.
  ModuleCharge serveur(LoadLibraryA(chemin.c_str()));
  if (serveur.Module() == nullptr) {
    // Read before anything else, since a later platform call could replace the thread's last
    // error.
    DWORD erreur = GetLastError();
    std::string raison = Explication(erreur), detail;
    // TRANSLATORS: what the failure means, then the loader's own words.
    if (Raison(RaisonDernierChargementA, &detail))
      raison = plateforme::Former(_("%s (%s)"), {raison, detail});
    return {Bilan::Etat::NonCharge, S_OK, raison, chemin, erreur};
  }
  std::string charge = chemin;
  char tampon[4096];
  DWORD longueur = GetModuleFileNameA(serveur.Module(), tampon, sizeof tampon);
  // A result of 0 is a failure and one of 4096 a truncated path; either way the name given is
  // kept.
  if (longueur > 0 && longueur < sizeof tampon) charge.assign(tampon, longueur);
  if (!par_chemin && Refuse(charge, &refus)) return {Bilan::Etat::Refuse, S_OK, refus, charge};
  auto point_entree =
      reinterpret_cast<LPFNREGISTRATION>(GetProcAddress(serveur.Module(), NomPointEntree(sens)));
  if (point_entree == nullptr) return {Bilan::Etat::SansPointEntree, S_OK, "", charge};
  // Drops a refusal noted earlier, so that the text read after a failed export comes from this
  // call.
  OublierDernierRefus();
  HRESULT resultat = point_entree();
  if (SUCCEEDED(resultat)) return {Bilan::Etat::Reussi, resultat, "", charge};
  std::string registre;
  Raison(RaisonDernierRefusA, &registre);
  return {Bilan::Etat::Echoue, resultat, registre, charge};
}

}  // namespace enregistreur
