// The bare algorithm: the whole text cut by ExtraireJeton in one thread,
// with the server's objects called directly and the HTML kept in memory.
// No pipeline, no runtime, no text-mode stream: the floor that the
// converter's process adds to.
//
//   algorithme_nu FICHIER [REPETITIONS [HTML]]
//   algorithme_nu --decomposer FICHIER [REPETITIONS]
//
// Reads FICHIER whole (as bytes: the measured corpus holds no CR and no
// 0x1A, so text mode would change nothing), cuts it REPETITIONS times
// (default 5) and prints the best time of one cut with the sizes:
//   secondes S octets_source N octets_html M
// With HTML, also writes the HTML made (the page's body, with plain LF), so
// that the converter's page can be checked against it byte for byte.
//
// --decomposer times the floor without some of its parts, to show where
// its time goes: one line "variante S" each for the whole cut (complet),
// the cut that keeps only the lengths of the tokens' HTML (sans_html),
// with a translator that copies each byte as it is (traducteur_nul), with
// a validator that refuses every word (validateur_nul), and with both and
// no HTML kept (squelette): the cut and its calls alone.
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <fstream>
#include <iterator>
#include <string>

#include "ComposantsDirects.h"
#include "ComposantsNuls.h"
#include "client/Surligneur.h"
#include "client/TexteEnAttente.h"

namespace {

// The HTML of the whole of texte, token after token, as the processing
// thread's drain loop makes it.
std::string Couper(const std::string& texte, IValidationMotsCles* validateur,
                   ITraductionAsciiHtml* traducteur) {
  TexteEnAttente attente(texte);
  std::string html;
  while (!attente.Vide()) html += ExtraireJeton(attente, validateur, traducteur);
  return html;
}

// Couper without keeping the HTML: the sum of the tokens' HTML lengths.
size_t CouperSansHtml(const std::string& texte, IValidationMotsCles* validateur,
                      ITraductionAsciiHtml* traducteur) {
  TexteEnAttente attente(texte);
  size_t octets = 0;
  while (!attente.Vide()) octets += ExtraireJeton(attente, validateur, traducteur).size();
  return octets;
}

// The best of `repetitions` timings of f() in seconds; *resultat is f()'s
// value on the first.
template <class F, class R>
double Meilleur(int repetitions, F&& f, R* resultat) {
  double meilleur = 0;
  for (int i = 0; i < repetitions || i == 0; ++i) {
    const auto debut = std::chrono::steady_clock::now();
    R r = f();
    const std::chrono::duration<double> duree = std::chrono::steady_clock::now() - debut;
    if (i == 0 || duree.count() < meilleur) meilleur = duree.count();
    if (i == 0) *resultat = std::move(r);
  }
  return meilleur;
}

bool Lire(const char* chemin, std::string* texte) {
  std::ifstream fichier(chemin, std::ios::binary);
  if (!fichier) {
    std::fprintf(stderr, "algorithme_nu: cannot read %s\n", chemin);
    return false;
  }
  texte->assign(std::istreambuf_iterator<char>(fichier), std::istreambuf_iterator<char>());
  return true;
}

int Decomposer(const std::string& texte, int repetitions) {
  ComposantsDirects composants;
  ValidateurNul validateur_nul;
  TraducteurNul traducteur_nul;
  IValidationMotsCles* const validateur = composants.Validateur();
  ITraductionAsciiHtml* const traducteur = composants.Traducteur();
  struct Variante {
    const char* nom;
    IValidationMotsCles* validateur;
    ITraductionAsciiHtml* traducteur;
    bool html;  // the HTML kept, or only its length counted
    double meilleur;
  };
  Variante variantes[] = {
      {"complet", validateur, traducteur, true, 0},
      {"sans_html", validateur, traducteur, false, 0},
      {"traducteur_nul", validateur, &traducteur_nul, true, 0},
      {"validateur_nul", &validateur_nul, traducteur, true, 0},
      {"squelette", &validateur_nul, &traducteur_nul, false, 0},
  };
  // The variants take turns, so that a slow spell of the machine does not
  // fall on one of them only.
  for (int i = 0; i < repetitions || i == 0; ++i) {
    for (Variante& v : variantes) {
      size_t octets = 0;
      const double s = Meilleur(
          1,
          [&] {
            return v.html ? Couper(texte, v.validateur, v.traducteur).size()
                          : CouperSansHtml(texte, v.validateur, v.traducteur);
          },
          &octets);
      if (i == 0 || s < v.meilleur) v.meilleur = s;
    }
  }
  for (const Variante& v : variantes) std::printf("%s %.6f\n", v.nom, v.meilleur);
  return 0;
}

}  // namespace

int main(int argc, char** argv) {
  if (argc >= 2 && std::strcmp(argv[1], "--decomposer") == 0) {
    if (argc < 3 || argc > 4) {
      std::fprintf(stderr, "usage: %s --decomposer FICHIER [REPETITIONS]\n", argv[0]);
      return 2;
    }
    std::string texte;
    if (!Lire(argv[2], &texte)) return 1;
    return Decomposer(texte, argc == 4 ? std::atoi(argv[3]) : 5);
  }
  if (argc < 2 || argc > 4) {
    std::fprintf(stderr, "usage: %s FICHIER [REPETITIONS [HTML]]\n", argv[0]);
    return 2;
  }
  std::string texte;
  if (!Lire(argv[1], &texte)) return 1;
  const int repetitions = argc >= 3 ? std::atoi(argv[2]) : 5;

  ComposantsDirects composants;
  std::string dernier;
  const double meilleur = Meilleur(
      repetitions, [&] { return Couper(texte, composants.Validateur(), composants.Traducteur()); },
      &dernier);
  if (argc == 4) {
    std::ofstream sortie(argv[3], std::ios::binary);
    sortie.write(dernier.data(), static_cast<std::streamsize>(dernier.size()));
    if (!sortie.flush()) {
      std::fprintf(stderr, "algorithme_nu: cannot write %s\n", argv[3]);
      return 1;
    }
  }
  std::printf("secondes %.6f octets_source %zu octets_html %zu\n", meilleur, texte.size(),
              dernier.size());
  return 0;
}
