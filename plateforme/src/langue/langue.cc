/*
 * Looks up translated messages and fills in their placeholders. The first call of ActiverLangue
 * sets the locale and, if the program's directory is known, binds the message domain to a
 * catalogue directory relative to it; Traduction then searches that domain. Former accepts
 * numbered placeholders, so a translation can reorder the pieces.
 */
#include "plateforme/langue.h"

#include <libintl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <clocale>
#include <string>

namespace plateforme {

namespace {

// The directory of the running program, with its trailing slash; empty
// when the system cannot say.
std::string RepertoireProgramme() {
  std::string chemin(4096, '\0');
  const ssize_t n = readlink("/proc/self/exe", chemin.data(), chemin.size());
  // readlink neither terminates the text nor reports truncation, so a result that fills the buffer
  // is treated as cut.
  if (n <= 0 || static_cast<size_t>(n) >= chemin.size()) return std::string();
  chemin.resize(static_cast<size_t>(n));
  const size_t barre = chemin.rfind('/');
  return barre == std::string::npos ? std::string() : chemin.substr(0, barre + 1);
}

bool EstRepertoire(const std::string& chemin) {
  struct stat etat;
  return stat(chemin.c_str(), &etat) == 0 && S_ISDIR(etat.st_mode);
}

}  // namespace

void ActiverLangue() {
  static bool active = false;
  if (active) return;
  active = true;
  std::setlocale(LC_MESSAGES, "");
  std::setlocale(LC_CTYPE, "");
  const std::string repertoire = RepertoireProgramme();
  if (repertoire.empty()) return;
  // A build tree keeps its catalogues beside the programs; an installed
  // tree in share/locale.
  std::string catalogues = repertoire + "locale";
  if (!EstRepertoire(catalogues)) catalogues = repertoire + "../share/locale";
  bindtextdomain(QUELVAR_DOMAINE, catalogues.c_str());
}

const char* Traduction(const char* texte) { return dgettext(QUELVAR_DOMAINE, texte); }

// A bare %s takes the next piece, counted apart from the numbered ones: "%2$s: %s 100%%" with a
// and b gives "b: a 100%". Inserted pieces are not scanned again, so a % inside one stays as it
// is.
std::string Former(std::string_view modele, std::initializer_list<std::string_view> morceaux) {
  std::string texte;
  texte.reserve(modele.size() + 64);
  size_t suivant = 0;
  for (size_t i = 0; i < modele.size(); ++i) {
    const char c = modele[i];
    if (c != '%' || i + 1 == modele.size()) {
      texte.push_back(c);
      continue;
    }
    if (modele[i + 1] == '%') {
      texte.push_back('%');
      ++i;
      continue;
    }
    size_t numero = 0;
    size_t j = i + 1;
    // Stopping once the number reaches 1000 keeps it from overflowing on a long run of digits.
    while (j < modele.size() && modele[j] >= '0' && modele[j] <= '9' && numero < 1000) {
      numero = numero * 10 + static_cast<size_t>(modele[j] - '0');
      ++j;
    }
    size_t indice;
    if (j > i + 1 && j + 1 < modele.size() && modele[j] == '$' && modele[j + 1] == 's' &&
        numero > 0) {
      indice = numero - 1;
      i = j + 1;
    } else if (modele[i + 1] == 's') {
      indice = suivant++;
      i = i + 1;
    } else {
      // Not a placeholder: kept as written.
      texte.push_back(c);
      continue;
    }
    // A number beyond the list inserts nothing rather than reading past its end.
    if (indice < morceaux.size()) texte.append(*(morceaux.begin() + indice));
  }
  return texte;
}

}  // namespace plateforme
