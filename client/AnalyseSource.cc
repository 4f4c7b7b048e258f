#include "client/AnalyseSource.h"

#include <algorithm>
#include <cerrno>
#include <string_view>

#include "client/AnalyseLexicale.h"
#include "client/ParametresFil.h"
#include "plateforme/flux_texte.h"

namespace {

constexpr size_t kBloc = 1 << 16;
constexpr std::string_view kMarqueOrdre = "\xEF\xBB\xBF";

// Past this many bytes that the lexer leaves waiting (a name, or a header
// name's line, longer than that), the pieces are cut with what there is, as
// the processing thread cuts them once its pending text is over the limit.
constexpr size_t kAttenteMax = ParametresFil::kLimiteTampon;

}  // namespace

int AnalyserSource(int descripteur, bool utf8, AnalyseSource* analyse) {
  *analyse = AnalyseSource();
  plateforme::FluxTexteEntree flux;
  flux.Adopter(descripteur);
  AnalyseurCpp analyseur;
  // The text read and not cut yet, and where it starts in the whole text.
  std::string texte;
  uint64_t position = 0;
  bool premier = true;
  bool fin = false;
  char dernier = '\n';
  while (!fin) {
    const size_t garde = texte.size();
    texte.resize(garde + kBloc);
    flux.read(texte.data() + garde, static_cast<std::streamsize>(kBloc));
    size_t lu = static_cast<size_t>(flux.gcount());
    texte.resize(garde + lu);
    // A read ends short of its block only at the end of the text.
    fin = lu == 0;
    if (premier) {
      premier = false;
      // The reader hands on whole lines, so the mark is whole in the first
      // text the processing thread takes; here it is in the first block.
      if (utf8 && std::string_view(texte).substr(0, kMarqueOrdre.size()) == kMarqueOrdre) {
        texte.erase(0, kMarqueOrdre.size());
        lu -= kMarqueOrdre.size();
      }
    }
    const std::string_view nouveau = std::string_view(texte).substr(texte.size() - lu);
    analyse->lignes += static_cast<uint64_t>(std::count(nouveau.begin(), nouveau.end(), '\n'));
    if (lu > 0) dernier = nouveau.back();
    if (fin) {
      // The reader adds a line feed to a last line without one.
      if (dernier != '\n') {
        texte.push_back('\n');
        ++analyse->lignes;
      }
    }
    const bool tout = fin || texte.size() > kAttenteMax;
    size_t coupe = 0;
    while (coupe < texte.size()) {
      const std::string_view reste = std::string_view(texte).substr(coupe);
      const Jeton jeton = analyseur.Decouper(reste, tout);
      if (jeton.longueur == 0) break;
      if (jeton.entete && jeton.longueur > 2) {
        Inclusion inclusion;
        inclusion.debut = position + coupe;
        inclusion.longueur = static_cast<uint32_t>(jeton.longueur);
        inclusion.chevrons = reste[0] == '<';
        inclusion.suivante = analyseur.EnteteSuivante();
        inclusion.nom.assign(reste.substr(1, jeton.longueur - 2));
        analyse->inclusions.push_back(std::move(inclusion));
      }
      coupe += jeton.longueur;
    }
    texte.erase(0, coupe);
    position += coupe;
  }
  if (flux.bad() || flux.Erreur() != 0) return flux.Erreur() != 0 ? flux.Erreur() : EIO;
  return 0;
}
