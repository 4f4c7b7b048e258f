// registre: the registry of the component runtime, for people and scripts.
// Exit status: 0 success, 1 failure (a message on stderr names the key or
// the file), 2 usage error.
#include <sys/stat.h>

#include <cerrno>
#include <cstdio>
#include <cstring>
#include <fstream>
#include <iostream>
#include <sstream>
#include <string>

#include "Arborescence.h"
#include "Regedit4.h"
#include "plateforme/affichage.h"
#include "plateforme/confiance.h"
#include "plateforme/langue.h"
#include "plateforme/registre.h"

namespace {

// The help, in the user's language; the command names and the variables
// are the same in every one.
const char* Aide() {
  return _(
      "Usage: registre COMMAND [ARGUMENT]\n"
      "\n"
      "  exporter [KEY]      writes HKEY_CLASSES_ROOT, or the key KEY and everything\n"
      "                      below it, in the REGEDIT4 form to standard output\n"
      "  importer FILE       reads that form from FILE (-: standard input) and\n"
      "                      writes its keys and values\n"
      "  supprimer KEY       deletes the key KEY and everything below it\n"
      "  chemin              prints the registry file in use\n"
      "  --help              prints this help\n"
      "\n"
      "KEY is given below HKEY_CLASSES_ROOT, with or without that prefix\n"
      "(e.g. CLSID\\{...}).\n"
      "The registry is $PLATEFORME_REGISTRE, else\n"
      "${XDG_STATE_HOME:-$HOME/.local/state}/plateforme/registre.sqlite.\n");
}

int Usage(const std::string& message) {
  std::cerr << "registre: " << plateforme::TexteAffichable(message) << "\n\n" << Aide();
  return 2;
}

// Shown with its control characters written out: key and file names come
// from outside and must not drive the terminal.
int Echec(const std::string& message) {
  std::cerr << "registre: " << plateforme::TexteAffichable(message) << '\n';
  return 1;
}

// The message of a failed registry operation: for a registry file refused
// as one that others could change, or as one of a newer schema, the
// platform's sentence on it.
int EchecRegistre(LONG code, const std::string& message) {
  char refus[2048];
  const bool refuse = code == ERROR_UNTRUSTED_MOUNT_POINT || code == ERROR_UNKNOWN_REVISION;
  if (refuse && RaisonDernierRefusA(refus, sizeof refus) > 0) {
    return Echec(refus);
  }
  return Echec(message);
}

bool Cle(const char* argument, std::string* chemin) {
  std::string texte(argument);
  while (!texte.empty() && texte.back() == '\\') texte.pop_back();
  return registre::CheminSousRacine(texte, chemin);
}

int Exporter(const char* argument) {
  std::string chemin;
  if (argument && !Cle(argument, &chemin))
    return Echec(plateforme::Former(_("key outside HKEY_CLASSES_ROOT: %s"), {argument}));
  std::string erreur;
  // Written only once complete, so that a failure leaves no half export.
  std::ostringstream texte;
  if (LONG code = registre::Exporter(chemin, texte, &erreur)) return EchecRegistre(code, erreur);
  std::cout << texte.str();
  std::cout.flush();
  if (!std::cout) return Echec(_("cannot write to standard output"));
  return 0;
}

int Importer(const char* fichier) {
  std::string texte;
  if (std::strcmp(fichier, "-") == 0) {
    std::ostringstream lu;
    lu << std::cin.rdbuf();
    texte = lu.str();
  } else {
    // A directory opens and reads as nothing, which would pass for a
    // blank text.
    struct stat etat;
    if (stat(fichier, &etat) == 0 && S_ISDIR(etat.st_mode))
      return Echec(plateforme::Former(_("cannot read %s: %s"), {fichier, std::strerror(EISDIR)}));
    std::ifstream entree(fichier, std::ios::binary);
    if (!entree)
      return Echec(plateforme::Former(_("cannot read %s: %s"), {fichier, std::strerror(errno)}));
    std::ostringstream lu;
    lu << entree.rdbuf();
    texte = lu.str();
  }
  const std::string nom = std::strcmp(fichier, "-") == 0 ? _("standard input") : fichier;
  // TRANSLATORS: the file read, then the fault found in it.
  const char* modele = _("%s, %s");
  std::vector<registre::Changement> changements;
  std::string erreur;
  // The whole text is read before anything is written: a fault in it
  // changes nothing.
  if (!registre::AnalyserRegedit4(texte, &changements, &erreur)) {
    return Echec(plateforme::Former(modele, {nom, erreur}));
  }
  if (LONG code = registre::Appliquer(changements, &erreur)) {
    return EchecRegistre(code, plateforme::Former(modele, {nom, erreur}));
  }
  return 0;
}

int Supprimer(const char* argument) {
  std::string chemin, erreur;
  if (!Cle(argument, &chemin))
    return Echec(plateforme::Former(_("key outside HKEY_CLASSES_ROOT: %s"), {argument}));
  LONG code = registre::SupprimerArborescence(chemin, &erreur);
  if (code != ERROR_SUCCESS) return EchecRegistre(code, erreur);
  return 0;
}

}  // namespace

int main(int argc, char** argv) {
  plateforme::ActiverLangue();
  if (argc < 2) return Usage(_("command expected"));
  std::string commande = argv[1];
  if (commande == "--help" || commande == "-h" || commande == "aide") {
    std::cout << Aide();
    return 0;
  }
  int arguments = argc - 2;
  if (commande == "exporter" && arguments <= 1) return Exporter(arguments ? argv[2] : nullptr);
  if (commande == "importer" && arguments == 1) return Importer(argv[2]);
  if (commande == "supprimer" && arguments == 1) return Supprimer(argv[2]);
  if (commande == "chemin" && arguments == 0) {
    std::cout << plateforme::CheminRegistre() << '\n';
    return 0;
  }
  if (commande == "exporter" || commande == "importer" || commande == "supprimer" ||
      commande == "chemin") {
    return Usage(plateforme::Former(_("wrong number of arguments for %s"), {commande}));
  }
  return Usage(plateforme::Former(_("unknown command: %s"), {commande}));
}
