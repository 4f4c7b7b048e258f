// The bare algorithm: the whole text cut by ExtraireJeton in one thread,
// with the server's objects called directly and the HTML kept in memory.
// No pipeline, no runtime, no text-mode stream: the floor that the
// converter's process adds to.
//
//   algorithme_nu FICHIER [REPETITIONS [HTML]]
//
// Reads FICHIER whole (as bytes: the measured corpus holds no CR and no
// 0x1A, so text mode would change nothing), cuts it REPETITIONS times
// (default 5) and prints the best time of one cut with the sizes:
//   secondes S octets_source N octets_html M
// With HTML, also writes the HTML made (the page's body, with plain LF), so
// that the converter's page can be checked against it byte for byte.
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <fstream>
#include <iterator>
#include <string>

#include "ComposantsDirects.h"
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

}  // namespace

int main(int argc, char** argv) {
  if (argc < 2 || argc > 4) {
    std::fprintf(stderr, "usage: %s FICHIER [REPETITIONS [HTML]]\n", argv[0]);
    return 2;
  }
  std::ifstream fichier(argv[1], std::ios::binary);
  if (!fichier) {
    std::fprintf(stderr, "algorithme_nu: cannot read %s\n", argv[1]);
    return 1;
  }
  const std::string texte((std::istreambuf_iterator<char>(fichier)),
                          std::istreambuf_iterator<char>());
  const int repetitions = argc >= 3 ? std::atoi(argv[2]) : 5;

  ComposantsDirects composants;
  double meilleur = 0;
  std::string dernier;
  for (int i = 0; i < repetitions || i == 0; ++i) {
    const auto debut = std::chrono::steady_clock::now();
    const std::string html = Couper(texte, composants.Validateur(), composants.Traducteur());
    const std::chrono::duration<double> duree = std::chrono::steady_clock::now() - debut;
    if (i == 0 || duree.count() < meilleur) meilleur = duree.count();
    if (i == 0) dernier = html;
  }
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
