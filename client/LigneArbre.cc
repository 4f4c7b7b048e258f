/*
 * Recognises and parses the arguments of the tree mode. LireLigneArbre reads options up to the
 * first --arbre that is not an option's value, then takes the two paths after it. It writes into
 * *ligne as it goes, so after a false return the structure may be partly filled.
 */
#include "client/LigneArbre.h"

#include <algorithm>
#include <charconv>
#include <cstring>
#include <string_view>

namespace {

constexpr std::string_view kArbre = "--arbre";

bool LireTaches(std::string_view texte, int* taches) {
  int n = 0;
  const auto [fin, erreur] = std::from_chars(texte.data(), texte.data() + texte.size(), n);
  // The number must be the whole text: 4x, an empty value, 0 and 1025 are all refused, and *taches
  // then keeps its value.
  if (erreur != std::errc() || fin != texte.data() + texte.size() || n < 1 || n > kTachesMax) {
    return false;
  }
  *taches = n;
  return true;
}

}  // namespace

bool DemandeArbre(int argc, char** argv) {
  for (int i = 1; i < argc; ++i) {
    if (argv[i] != nullptr && argv[i] == kArbre) return true;
  }
  return false;
}

bool LireLigneArbre(int argc, char** argv, LigneArbre* ligne) {
  // Checked for every argument first, because the loop below builds string views from these
  // pointers.
  for (int i = 1; i < argc; ++i) {
    if (argv[i] == nullptr) return false;
  }
  int i = 1;
  for (; i < argc && argv[i] != kArbre; ++i) {
    const std::string_view argument = argv[i];
    const OptionPage option = LireOptionPage(argv[i], &ligne->page);
    if (option == OptionPage::Repetee) return false;
    if (option == OptionPage::Lue) {
      ligne->options_page.emplace_back(argument);
    } else if (argument == "-j" || argument == "-I") {
      if (i + 1 == argc) return false;
      // The next argument is taken as the value whatever it looks like, even --arbre. A repeated
      // -j replaces the earlier number, while each -I adds a directory.
      const std::string_view valeur = argv[++i];
      if (argument == "-j") {
        if (!LireTaches(valeur, &ligne->taches)) return false;
      } else {
        ligne->inclusions.emplace_back(valeur);
      }
    } else if (argument.substr(0, 2) == "-j") {
      if (!LireTaches(argument.substr(2), &ligne->taches)) return false;
    } else if (argument.substr(0, 2) == "-I") {
      ligne->inclusions.emplace_back(argument.substr(2));
    } else {
      return false;
    }
  }
  // i is at --arbre, or equals argc when there is none, which gives 0 here. With only --arbre and
  // two paths, argc is 4 and i is 1, so the difference is 3.
  if (argc - i != 3) return false;
  ligne->source = argv[i + 1];
  ligne->pages = argv[i + 2];
  // As on the one-file command line, "--" starts an option, never a path.
  for (const std::string* chemin : {&ligne->source, &ligne->pages}) {
    if (chemin->empty() || chemin->rfind("--", 0) == 0) return false;
  }
  // Sorting makes the same options in another order give the same list.
  std::sort(ligne->options_page.begin(), ligne->options_page.end());
  return true;
}
