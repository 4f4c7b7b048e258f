/*
 * Keeps the record of a run's pages as lines of tab-separated text, and finds a page's record by
 * its path. Texte writes the whole manifest and Lire reads it back, so the two must agree on the
 * order and number of fields in each line. Echapper and Rendre are inverses that keep tabs and
 * line ends inside a path or name from being taken for separators. Lookups by Trouver go through
 * index_, which Indexer builds from pages; Lire calls it, and code that changes pages itself must
 * call it again before relying on Trouver.
 */
#include "client/Manifeste.h"

#include <charconv>
#include <string_view>

namespace {

// Lire compares the whole first line with this, so a text with any other heading is refused before
// its records are read.
constexpr std::string_view kEntete = "quelvar-manifeste 1";

// The bytes that the text form escapes.
bool AEchapper(char c) { return c == '\\' || c == '\t' || c == '\n'; }

// Copies the runs between escaped bytes in one piece. The backslash is escaped too, or a name
// holding a real backslash followed by t would come back as a tab.
void Echapper(std::string_view texte, std::string* sortie) {
  size_t debut = 0;
  for (size_t i = 0; i < texte.size(); ++i) {
    if (!AEchapper(texte[i])) continue;
    sortie->append(texte, debut, i - debut);
    sortie->append(texte[i] == '\\' ? "\\\\" : texte[i] == '\t' ? "\\t" : "\\n");
    debut = i + 1;
  }
  // When the last byte was escaped, debut equals the size and this adds nothing.
  sortie->append(texte, debut);
}

// Undoes Echapper. It returns false for a backslash at the very end or before a letter that
// Echapper does not write; *sortie may then hold part of the text.
bool Rendre(std::string_view texte, std::string* sortie) {
  if (texte.find('\\') == std::string_view::npos) {
    sortie->assign(texte);
    return true;
  }
  sortie->clear();
  for (size_t i = 0; i < texte.size(); ++i) {
    if (texte[i] != '\\') {
      sortie->push_back(texte[i]);
      continue;
    }
    if (++i == texte.size()) return false;
    switch (texte[i]) {
      case '\\':
        sortie->push_back('\\');
        break;
      case 't':
        sortie->push_back('\t');
        break;
      case 'n':
        sortie->push_back('\n');
        break;
      default:
        return false;
    }
  }
  return true;
}

template <class N>
void Nombre(N n, std::string* sortie) {
  // A 64-bit integer takes at most 20 characters, sign included, so to_chars has room enough. The
  // tab goes before the number, so callers add none of their own.
  char texte[24];
  const auto fin = std::to_chars(texte, texte + sizeof texte, n).ptr;
  sortie->push_back('\t');
  sortie->append(texte, fin);
}

// The fields of one line, cut at the tabs.
class Champs {
 public:
  explicit Champs(std::string_view ligne) : reste_(ligne) {}
  bool Texte(std::string_view* champ) {
    if (fini_) return false;
    const size_t tab = reste_.find('\t');
    *champ = reste_.substr(0, tab);
    // fini_ is set by the field that has no tab after it, not by reste_ being empty. A line ending
    // in a tab thus still gives one last empty field, which is how an empty target is read.
    if (tab == std::string_view::npos) {
      fini_ = true;
    } else {
      reste_.remove_prefix(tab + 1);
    }
    return true;
  }
  template <class N>
  bool Nombre(N* n) {
    std::string_view champ;
    if (!Texte(&champ)) return false;
    const auto [fin, erreur] = std::from_chars(champ.data(), champ.data() + champ.size(), *n);
    // The number must fill the field: an empty field, trailing characters or a value too large for
    // N make the read fail.
    return erreur == std::errc() && fin == champ.data() + champ.size();
  }
  bool Fini() const { return fini_; }

 private:
  std::string_view reste_;
  bool fini_ = false;
};

}  // namespace

// The pointer leads into pages, so it no longer holds once that vector grows or is replaced.
const EnregistrementPage* Manifeste::Trouver(const std::string& chemin) const {
  auto it = index_.find(chemin);
  return it == index_.end() ? nullptr : &pages[it->second];
}

void Manifeste::Indexer() {
  index_.clear();
  index_.reserve(pages.size());
  // Positions are stored rather than pointers, so they stay right when the manifest is copied or
  // moved.
  for (size_t i = 0; i < pages.size(); ++i) index_.emplace(pages[i].chemin, i);
}

// Lines: the heading; "V\tversion"; "O\toptions"; "X\tindex's device\tinode\t
// size\tmodified"; per page "P\tpath\tsource
// device\tinode\tsize\tmodified\tchanged\tlines\tpage device\tinode\tsize\t
// modified", then per include name "I\tstart\tlength\tkind\tname\ttarget",
// kind being 'c' (<x>) or 'g' ("x"), with 'n' after it for #include_next.
std::string Manifeste::Texte() const {
  size_t inclusions = 0;
  for (const EnregistrementPage& p : pages) inclusions += p.analyse.inclusions.size();
  // Room for a record and an include name of the usual sizes, so that the
  // text of a large tree is not copied as it grows.
  std::string texte;
  texte.reserve(256 + 160 * pages.size() + 80 * inclusions);
  texte.append(kEntete);
  texte.append("\nV\t");
  Echapper(version, &texte);
  texte.append("\nO\t");
  Echapper(options, &texte);
  // This ends the options line and adds no tab after X, since Nombre puts one before each number.
  texte.append("\nX");
  Nombre(index.peripherique, &texte);
  Nombre(index.inoeud, &texte);
  Nombre(index.taille, &texte);
  Nombre(index.modification, &texte);
  texte.push_back('\n');
  for (const EnregistrementPage& p : pages) {
    texte.append("P\t");
    Echapper(p.chemin, &texte);
    Nombre(p.source.peripherique, &texte);
    Nombre(p.source.inoeud, &texte);
    Nombre(p.source.taille, &texte);
    Nombre(p.source.modification, &texte);
    Nombre(p.source.changement, &texte);
    Nombre(p.analyse.lignes, &texte);
    Nombre(p.page.peripherique, &texte);
    Nombre(p.page.inoeud, &texte);
    Nombre(p.page.taille, &texte);
    Nombre(p.page.modification, &texte);
    texte.push_back('\n');
    for (size_t i = 0; i < p.analyse.inclusions.size(); ++i) {
      const Inclusion& inclusion = p.analyse.inclusions[i];
      texte.append("I");
      Nombre(inclusion.debut, &texte);
      Nombre(inclusion.longueur, &texte);
      texte.push_back('\t');
      texte.push_back(inclusion.chevrons ? 'c' : 'g');
      if (inclusion.suivante) texte.push_back('n');
      texte.push_back('\t');
      Echapper(inclusion.nom, &texte);
      texte.push_back('\t');
      // cibles runs parallel to inclusions. Where it is shorter an empty target is written, so
      // that the line keeps the five fields Lire asks for.
      Echapper(i < p.cibles.size() ? p.cibles[i] : std::string(), &texte);
      texte.push_back('\n');
    }
  }
  return texte;
}

bool Manifeste::Lire(const std::string& texte, Manifeste* manifeste) {
  // Everything is read into lu and moved out only at the end, so a refused text leaves *manifeste
  // as it was.
  Manifeste lu;
  std::string_view reste = texte;
  bool entete = false;
  while (!reste.empty()) {
    const size_t saut = reste.find('\n');
    if (saut == std::string_view::npos) return false;  // cut short
    const std::string_view ligne = reste.substr(0, saut);
    reste.remove_prefix(saut + 1);
    if (!entete) {
      if (ligne != kEntete) return false;
      entete = true;
      continue;
    }
    Champs champs(ligne);
    std::string_view sorte, champ;
    if (!champs.Texte(&sorte)) return false;
    // After the heading, V, O and X lines are accepted in any order, and a repeated one replaces
    // the values before it.
    if (sorte == "V" || sorte == "O") {
      if (!champs.Texte(&champ) || !champs.Fini() ||
          !Rendre(champ, sorte == "V" ? &lu.version : &lu.options)) {
        return false;
      }
    } else if (sorte == "X") {
      if (!champs.Nombre(&lu.index.peripherique) || !champs.Nombre(&lu.index.inoeud) ||
          !champs.Nombre(&lu.index.taille) || !champs.Nombre(&lu.index.modification) ||
          !champs.Fini()) {
        return false;
      }
    } else if (sorte == "P") {
      EnregistrementPage p;
      // The conditions run from left to right and each read consumes one field, so their order is
      // the file's order and must follow Texte. Fini then refuses a line with extra fields.
      if (!champs.Texte(&champ) || !Rendre(champ, &p.chemin) ||
          !champs.Nombre(&p.source.peripherique) || !champs.Nombre(&p.source.inoeud) ||
          !champs.Nombre(&p.source.taille) || !champs.Nombre(&p.source.modification) ||
          !champs.Nombre(&p.source.changement) || !champs.Nombre(&p.analyse.lignes) ||
          !champs.Nombre(&p.page.peripherique) || !champs.Nombre(&p.page.inoeud) ||
          !champs.Nombre(&p.page.taille) || !champs.Nombre(&p.page.modification) ||
          !champs.Fini()) {
        return false;
      }
      lu.pages.push_back(std::move(p));
    } else if (sorte == "I") {
      // An include line belongs to the last P line read, so one that comes before any page is
      // refused.
      if (lu.pages.empty()) return false;
      EnregistrementPage& p = lu.pages.back();
      Inclusion inclusion;
      std::string_view genre;
      std::string cible;
      // The kind can only be c, g, cn or gn; gn, for example, gives chevrons false and suivante
      // true.
      if (!champs.Nombre(&inclusion.debut) || !champs.Nombre(&inclusion.longueur) ||
          !champs.Texte(&genre) || genre.empty() || (genre[0] != 'c' && genre[0] != 'g') ||
          genre.size() > 2 || (genre.size() == 2 && genre[1] != 'n') || !champs.Texte(&champ) ||
          !Rendre(champ, &inclusion.nom) || !champs.Texte(&champ) || !Rendre(champ, &cible) ||
          !champs.Fini()) {
        return false;
      }
      inclusion.chevrons = genre[0] == 'c';
      inclusion.suivante = genre.size() == 2;
      p.analyse.inclusions.push_back(std::move(inclusion));
      // Added together with the include, so that the same index finds both; Texte pairs them that
      // way.
      p.cibles.push_back(std::move(cible));
    } else {
      return false;
    }
  }
  // Only an empty text gets here without a heading, and it is refused as well.
  if (!entete) return false;
  // Done once all pages are in, so that the manifest handed over can be searched at once.
  lu.Indexer();
  *manifeste = std::move(lu);
  return true;
}
