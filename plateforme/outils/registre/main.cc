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
#include "plateforme/registre_magasin.h"

namespace {

constexpr const char* kAide =
    "Usage : registre COMMANDE [ARGUMENT]\n"
    "\n"
    "  exporter [CLE]      écrit HKEY_CLASSES_ROOT, ou la clé CLE et tout ce qui est\n"
    "                      dessous, au format REGEDIT4 sur la sortie standard\n"
    "  importer FICHIER    lit ce format depuis FICHIER (- : entrée standard) et\n"
    "                      écrit ses clés et valeurs\n"
    "  supprimer CLE       supprime la clé CLE et tout ce qui est dessous\n"
    "  chemin              affiche le fichier du registre utilisé\n"
    "  --help              affiche cette aide\n"
    "\n"
    "CLE se donne sous HKEY_CLASSES_ROOT, avec ou sans ce préfixe (ex. CLSID\\{...}).\n"
    "Le registre est $PLATEFORME_REGISTRE, sinon\n"
    "${XDG_STATE_HOME:-$HOME/.local/state}/plateforme/registre.sqlite.\n";

int Usage(const std::string& message) {
  std::cerr << "registre : " << plateforme::TexteAffichable(message) << "\n\n" << kAide;
  return 2;
}

// Shown with its control characters written out: key and file names come
// from outside and must not drive the terminal.
int Echec(const std::string& message) {
  std::cerr << "registre : " << plateforme::TexteAffichable(message) << '\n';
  return 1;
}

// The message of a failed registry operation: for a registry file refused
// as one that others could change, the platform's sentence on it.
int EchecRegistre(LONG code, const std::string& message) {
  char refus[2048];
  if (code == ERROR_UNTRUSTED_MOUNT_POINT && RaisonDernierRefusA(refus, sizeof refus) > 0) {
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
    return Echec(std::string("clé hors de HKEY_CLASSES_ROOT : ") + argument);
  std::string erreur;
  // Written only once complete, so that a failure leaves no half export.
  std::ostringstream texte;
  if (LONG code = registre::Exporter(chemin, texte, &erreur)) return EchecRegistre(code, erreur);
  std::cout << texte.str();
  std::cout.flush();
  if (!std::cout) return Echec("écriture impossible sur la sortie standard");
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
      return Echec(std::string("lecture impossible de ") + fichier + " : " + std::strerror(EISDIR));
    std::ifstream entree(fichier, std::ios::binary);
    if (!entree)
      return Echec(std::string("lecture impossible de ") + fichier + " : " + std::strerror(errno));
    std::ostringstream lu;
    lu << entree.rdbuf();
    texte = lu.str();
  }
  std::string nom = std::strcmp(fichier, "-") == 0 ? "l'entrée standard" : fichier;
  std::vector<registre::Changement> changements;
  std::string erreur;
  // The whole text is read before anything is written: a fault in it
  // changes nothing.
  if (!registre::AnalyserRegedit4(texte, &changements, &erreur)) return Echec(nom + ", " + erreur);
  if (LONG code = registre::Appliquer(changements, &erreur)) {
    return EchecRegistre(code, nom + ", " + erreur);
  }
  return 0;
}

int Supprimer(const char* argument) {
  std::string chemin, erreur;
  if (!Cle(argument, &chemin))
    return Echec(std::string("clé hors de HKEY_CLASSES_ROOT : ") + argument);
  LONG code = registre::SupprimerArborescence(chemin, &erreur);
  if (code != ERROR_SUCCESS) return EchecRegistre(code, erreur);
  return 0;
}

}  // namespace

int main(int argc, char** argv) {
  if (argc < 2) return Usage("commande attendue");
  std::string commande = argv[1];
  if (commande == "--help" || commande == "-h" || commande == "aide") {
    std::cout << kAide;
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
    return Usage("mauvais nombre d'arguments pour " + commande);
  }
  return Usage("commande inconnue : " + commande);
}
