// enregistreur [-u] SERVEUR...: registers (or, with -u, unregisters) each
// component server given, by calling its own registration export.
//
// Exit code: 0 when every call succeeded, 1 when one returned a failure, 2
// for a usage error or a server that could not be loaded, was refused
// (others could change it) or lacks the entry point. Every server given is tried, whatever happened
// to the previous ones; the worst outcome decides the code.
#include <cstdio>
#include <cstring>
#include <filesystem>
#include <string>
#include <vector>

#include "AppelServeur.h"
#include "CauseRegistre.h"
#include "plateforme/affichage.h"
#include "plateforme/com.h"
#include "plateforme/langue.h"
#include "plateforme/noyau.h"
#include "plateforme/registre.h"

namespace {

constexpr int kReussi = 0;
constexpr int kEchec = 1;
constexpr int kUsage = 2;

void Aide(std::FILE* flux) {
  std::fputs(_("Usage: enregistreur [-u] SERVER...\n"
               "Loads each component server SERVER (a file path, relative to the current\n"
               "directory or absolute; a bare name missing from the current directory is\n"
               "looked for in the program's directory, then in the library directory of the\n"
               "tree the program is installed in) and calls its function\n"
               "DllRegisterServer, or DllUnregisterServer with -u.\n"
               "\n"
               "  -u       unregister the servers instead of registering them\n"
               "  --help   display this help and exit\n"
               "\n"
               "A server that others than you (or root) could change is refused: it must\n"
               "belong to you or to root, with no write permission for others, nor for its\n"
               "group unless that is your private group (named after you, with no other\n"
               "member), in directories where they cannot write either.\n"
               "\n"
               "Exit status: 0 if every call succeeded, 1 if one of them failed, 2 for a\n"
               "usage error, or a server that could not be loaded, was refused or lacks\n"
               "the function asked for.\n"),
             flux);
}

int ErreurUsage(const std::string& message) {
  std::fprintf(stderr, "enregistreur: %s\n", plateforme::TexteAffichable(message).c_str());
  std::fputs(_("Usage: enregistreur [-u] SERVER...\nTry 'enregistreur --help'.\n"), stderr);
  return kUsage;
}

// `absolu` without its "." and ".." components, naming the file the system
// would open: ".." after a symbolic link goes up from where the link leads,
// not from the link's own directory. A ".." after something that is not a
// directory leaves the whole path as it is, for the loader to refuse.
std::filesystem::path SansPointsNiRetours(const std::filesystem::path& absolu) {
  namespace fs = std::filesystem;
  fs::path resultat = absolu.root_path();
  for (const fs::path& composant : absolu.relative_path()) {
    if (composant.empty() || composant == ".") continue;
    if (composant != "..") {
      resultat /= composant;
      continue;
    }
    std::error_code ec;
    if (!fs::is_directory(resultat, ec)) return absolu;
    if (fs::is_symlink(resultat, ec)) {
      resultat = fs::canonical(resultat, ec);
      if (ec) return absolu;
    }
    resultat = resultat.parent_path();
  }
  return resultat;
}

// The directory this program was installed or built in; empty when the
// system will not say.
std::filesystem::path RepertoireDuProgramme() {
  char chemin[4096];
  DWORD n = GetModuleFileNameA(nullptr, chemin, sizeof chemin);
  if (n == 0 || n >= sizeof chemin) return {};
  return std::filesystem::path(std::string(chemin, n)).parent_path();
}

// The server's path made absolute against the current directory, so the
// loader takes exactly that file, examined first, and never searches for
// it. A bare name with no such file here is looked for beside this program
// (where the build tree keeps the server), then in the library directory
// of the tree this program was installed in, and is otherwise left as it
// is, to name a module loaded already: so "enregistreur Oustrane.so", as
// quelvar advises, finds the server built or installed with this program
// from anywhere.
std::string CheminAbsolu(const std::string& argument) {
  std::error_code ec;
  if (argument.find('/') == std::string::npos && !std::filesystem::exists(argument, ec)) {
    const std::filesystem::path programme = RepertoireDuProgramme();
    if (programme.empty()) return argument;
    for (const std::filesystem::path& candidat :
         {programme / argument, programme / ENREGISTREUR_BIN_VERS_LIB / argument}) {
      if (std::filesystem::exists(candidat, ec)) return SansPointsNiRetours(candidat).string();
    }
    return argument;
  }
  auto absolu = std::filesystem::absolute(argument, ec);
  return ec ? argument : SansPointsNiRetours(absolu).string();
}

// The library directory of the tree this program was installed in, as
// CheminAbsolu looks there; empty when the system will not say.
std::filesystem::path RepertoireDesBibliotheques() {
  const std::filesystem::path programme = RepertoireDuProgramme();
  return programme.empty() ? programme : SansPointsNiRetours(programme / ENREGISTREUR_BIN_VERS_LIB);
}

// Whether `repertoire` holds a file the loader could take for the bare name
// `nom`: the name itself, or with ".dll" or ".so" for a name without a
// suffix, or ".so" for ".dll" (LoadLibraryA's rule), or without the final
// '.' that says "no suffix". A few names too many only keep back the
// message of MessageIntrouvable.
bool CandidatPresent(const std::filesystem::path& repertoire, const std::string& nom) {
  std::vector<std::string> noms{nom, nom + ".dll", nom + ".so"};
  auto suffixe_dll = [&nom] {
    if (nom.size() <= 4) return false;
    std::string fin = nom.substr(nom.size() - 4);
    for (char& c : fin) c = c >= 'A' && c <= 'Z' ? static_cast<char>(c - 'A' + 'a') : c;
    return fin == ".dll";
  };
  if (suffixe_dll()) {
    noms.push_back(nom.substr(0, nom.size() - 4) + ".so");
  }
  if (!nom.empty() && nom.back() == '.') noms.push_back(nom.substr(0, nom.size() - 1));
  std::error_code ec;
  for (const std::string& candidat : noms) {
    if (std::filesystem::exists(repertoire / candidat, ec)) return true;
  }
  return false;
}

// For a bare name that neither CheminAbsolu nor the loader found: every
// place looked in, so that the user sees where to put the server or which
// path to give. Empty when a file of that name is in one of them (then the
// loader's own reason, such as a library missing, is the one to show).
std::string MessageIntrouvable(const std::string& nom) {
  std::error_code ec;
  const std::filesystem::path ici = std::filesystem::current_path(ec);
  const std::filesystem::path programme = RepertoireDuProgramme();
  const std::filesystem::path bibliotheques = RepertoireDesBibliotheques();
  for (const auto& lieu : {ici, programme, bibliotheques}) {
    if (!lieu.empty() && CandidatPresent(lieu, nom)) return "";
  }
  auto affiche = [](const std::filesystem::path& lieu) {
    return plateforme::TexteAffichable(lieu.empty() ? std::string(".") : lieu.string());
  };
  if (programme.empty()) {
    return plateforme::Former(_("cannot load %1$s: no such file in the current directory %2$s"),
                              {plateforme::TexteAffichable(nom), affiche(ici)});
  }
  // TRANSLATORS: the name given, then the three directories looked in.
  return plateforme::Former(
      _("cannot load %1$s: no such file in the current directory %2$s, "
        "in the program's directory %3$s or in the library directory %4$s"),
      {plateforme::TexteAffichable(nom), affiche(ici), affiche(programme), affiche(bibliotheques)});
}

// Prints a failure, its control characters already written out.
void Afficher(const std::string& message) {
  std::fprintf(stderr, "enregistreur: %s\n", message.c_str());
}

// Runs one registration and prints its line; returns its exit code.
int Traiter(const std::string& argument, enregistreur::Sens sens) {
  const char* point_entree = enregistreur::NomPointEntree(sens);
  const std::string cherche = CheminAbsolu(argument);
  // This server's registry failures only: the server runs on this thread.
  OublierFauteRegistre();
  const enregistreur::Bilan bilan = enregistreur::Enregistrer(cherche, sens);
  const LONG faute = DerniereFauteRegistre();
  // Shown with its control characters written out: a file name must not
  // drive the terminal.
  const std::string chemin = plateforme::TexteAffichable(bilan.chemin);
  const std::string raison = plateforme::TexteAffichable(bilan.raison);
  using Etat = enregistreur::Bilan::Etat;
  switch (bilan.etat) {
    case Etat::Reussi:
      std::fputs(
          plateforme::Former(sens == enregistreur::Sens::Desenregistrer ? _("unregistered: %s\n")
                                                                        : _("registered: %s\n"),
                             {chemin})
              .c_str(),
          stdout);
      return kReussi;
    case Etat::Echoue:
      // The server's result rarely says why (E_FAIL for any registry step);
      // naming the registry lets the user check it, e.g. with "registre chemin",
      // a registry refused as untrusted says so, and one that failed
      // otherwise says how (busy, full disk, damaged), as the platform noted.
      {
        const std::string cause = raison.empty() ? enregistreur::CauseRegistre(faute) : raison;
        char resultat[16];
        std::snprintf(resultat, sizeof resultat, "0x%08X", static_cast<unsigned>(bilan.resultat));
        const std::string registre = plateforme::TexteAffichable(plateforme::CheminRegistre());
        Afficher(cause.empty()
                     // TRANSLATORS: the entry point, the server, its result, the registry.
                     ? plateforme::Former(_("%s failed for %s: %s (registry: %s)"),
                                          {point_entree, chemin, resultat, registre})
                     // TRANSLATORS: as above, then why the registry refused it or failed.
                     : plateforme::Former(_("%s failed for %s: %s (registry: %s): %s"),
                                          {point_entree, chemin, resultat, registre, cause}));
      }
      return kEchec;
    case Etat::NonCharge:
      if (bilan.erreur == ERROR_MOD_NOT_FOUND && cherche == argument &&
          argument.find('/') == std::string::npos) {
        if (std::string introuvable = MessageIntrouvable(argument); !introuvable.empty()) {
          Afficher(introuvable);
          return kUsage;
        }
      }
      Afficher(plateforme::Former(_("cannot load %s: %s"), {chemin, raison}));
      return kUsage;
    case Etat::SansPointEntree:
      Afficher(plateforme::Former(_("%s does not export %s: it is not a component server"),
                                  {chemin, point_entree}));
      return kUsage;
    case Etat::Refuse:
      Afficher(plateforme::Former(_("refusing to register %s: %s"), {chemin, raison}));
      return kUsage;
  }
  return kUsage;
}

}  // namespace

int main(int argc, char** argv) {
  plateforme::ActiverLangue();
  enregistreur::Sens sens = enregistreur::Sens::Enregistrer;
  bool fin_options = false;
  std::vector<std::string> serveurs;
  for (int i = 1; i < argc; ++i) {
    const char* argument = argv[i];
    if (!fin_options && argument[0] == '-' && argument[1] != '\0') {
      if (std::strcmp(argument, "--") == 0) {
        fin_options = true;
      } else if (std::strcmp(argument, "-u") == 0) {
        sens = enregistreur::Sens::Desenregistrer;
      } else if (std::strcmp(argument, "--help") == 0 || std::strcmp(argument, "-h") == 0) {
        Aide(stdout);
        return kReussi;
      } else {
        return ErreurUsage(plateforme::Former(_("unknown option '%s'"), {argument}));
      }
    } else {
      serveurs.emplace_back(argument);
    }
  }
  if (serveurs.empty()) return ErreurUsage(_("no server given"));

  // As a registration host does, so that servers may use the runtime.
  HRESULT entree = CoInitializeEx(nullptr, COINIT_APARTMENTTHREADED);
  int code = kReussi;
  for (const auto& serveur : serveurs) {
    int resultat = Traiter(serveur, sens);
    if (resultat > code) code = resultat;
  }
  std::fflush(stdout);
  if (SUCCEEDED(entree)) CoUninitialize();
  return code;
}
