#include "client/AnalyseSource.h"

#include <cstring>
#include <string_view>

#include "client/DirectiveInclusion.h"
#include "plateforme/flux_texte.h"

namespace {

// A directive's header name lies near the start of its line.
constexpr size_t kDebutLigneMax = 4096;
constexpr size_t kBloc = 1 << 16;
constexpr std::string_view kMarqueOrdre = "\xEF\xBB\xBF";

// The line being read: its first bytes, its full length and where it
// starts in the text.
struct LigneEnCours {
  std::string debut;
  uint64_t longueur = 0;
  uint64_t position = 0;

  void Ajouter(const char* octets, size_t n) {
    if (debut.size() < kDebutLigneMax) {
      debut.append(octets, std::min(n, kDebutLigneMax - debut.size()));
    }
    longueur += n;
  }
};

void Terminer(LigneEnCours& ligne, AnalyseSource* analyse) {
  NomEntete entete;
  if (!ligne.debut.empty() && TrouverNomEntete(ligne.debut, &entete)) {
    Inclusion inclusion;
    inclusion.debut = ligne.position + entete.debut;
    inclusion.longueur = static_cast<uint32_t>(entete.longueur);
    inclusion.chevrons = entete.chevrons;
    inclusion.suivante = entete.suivante;
    inclusion.nom.assign(entete.nom);
    analyse->inclusions.push_back(std::move(inclusion));
  }
  ++analyse->lignes;
  ligne.position += ligne.longueur + 1;
  ligne.longueur = 0;
  ligne.debut.clear();
}

}  // namespace

int AnalyserSource(int descripteur, bool utf8, AnalyseSource* analyse) {
  *analyse = AnalyseSource();
  plateforme::FluxTexteEntree flux;
  flux.Adopter(descripteur);
  std::string bloc(kBloc, '\0');
  LigneEnCours ligne;
  bool premier = true;
  for (;;) {
    flux.read(bloc.data(), static_cast<std::streamsize>(bloc.size()));
    size_t lu = static_cast<size_t>(flux.gcount());
    if (lu == 0) break;
    const char* octets = bloc.data();
    if (premier) {
      premier = false;
      // The reader hands on whole lines, so the mark is whole in the first
      // text the processing thread takes; here it is in the first block.
      if (utf8 && std::string_view(octets, lu).substr(0, kMarqueOrdre.size()) == kMarqueOrdre) {
        octets += kMarqueOrdre.size();
        lu -= kMarqueOrdre.size();
      }
    }
    const char* fin = octets + lu;
    while (octets < fin) {
      const void* saut = std::memchr(octets, '\n', static_cast<size_t>(fin - octets));
      if (saut == nullptr) {
        ligne.Ajouter(octets, static_cast<size_t>(fin - octets));
        break;
      }
      const char* fin_ligne = static_cast<const char*>(saut);
      ligne.Ajouter(octets, static_cast<size_t>(fin_ligne - octets));
      Terminer(ligne, analyse);
      octets = fin_ligne + 1;
    }
  }
  if (flux.bad() || flux.Erreur() != 0) return flux.Erreur() != 0 ? flux.Erreur() : EIO;
  // A last line without its line feed still counts, as the reader adds one.
  if (ligne.longueur > 0) Terminer(ligne, analyse);
  return 0;
}
