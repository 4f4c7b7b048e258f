// Cost of what the converter does once per byte, per word and per token:
// Traduire, EstMotCle, ExtraireJeton, and the shared buffer's Ajouter and
// Emporter, all on the server's objects called directly.
#include <benchmark/benchmark.h>

#include <string>

#include "ComposantsDirects.h"
#include "bibliothèques/src/Mutex.h"
#include "bibliothèques/src/Verrou.h"
#include "client/Surligneur.h"
#include "client/TamponPartage.h"
#include "client/TexteEnAttente.h"
#include "support/PageAttendue.h"

namespace {

ComposantsDirects& Composants() {
  static ComposantsDirects composants;
  return composants;
}

// About 64 KB of source-like text: directives, keywords, punctuation runs,
// indentation, comments and a few accented bytes.
const std::string& Echantillon() {
  static const std::string texte = [] {
    const char* lignes[] = {"#include <vector>\n",
                            "\n",
                            "template <typename T> class Tampon {  // d\xE9j\xE0 vu\n",
                            "   public:\n",
                            "      static const int taille = 64;\n",
                            "      for (unsigned i = 0; i < argc; ++i) {\n",
                            "         std::cout << argv[i] << \"&\\n\";\n",
                            "         if (p->suivant != nullptr && x <<= 2) return false;\n",
                            "      }\n",
                            "};\n"};
    std::string t;
    while (t.size() < 64 * 1024) {
      for (const char* l : lignes) t += l;
    }
    return t;
  }();
  return texte;
}

void BM_Traduire(benchmark::State& etat) {
  ITraductionAsciiHtml* traducteur = Composants().Traducteur();
  const std::string& texte = Echantillon();
  TexteHtml record;
  size_t i = 0;
  for (auto _ : etat) {
    traducteur->Traduire(static_cast<BYTE>(texte[i]), &record);
    benchmark::DoNotOptimize(record);
    if (++i == texte.size()) i = 0;
  }
}
BENCHMARK(BM_Traduire);

void BM_EstMotCle(benchmark::State& etat, const char* mot) {
  IValidationMotsCles* validateur = Composants().Validateur();
  for (auto _ : etat) {
    BYTE trouve = 0;
    validateur->EstMotCle(mot, &trouve);
    benchmark::DoNotOptimize(trouve);
  }
}
BENCHMARK_CAPTURE(BM_EstMotCle, mot_cle, "int");
BENCHMARK_CAPTURE(BM_EstMotCle, autre_mot, "argv");
BENCHMARK_CAPTURE(BM_EstMotCle, long_mot_cle, "reinterpret_cast");
// The processing thread's idle passes put the empty word.
BENCHMARK_CAPTURE(BM_EstMotCle, vide, "");

// One iteration is one token cut off the sample; the sample is appended
// again whenever it runs out, an amortised cost of one copy per 64 KB.
void BM_ExtraireJeton(benchmark::State& etat) {
  ComposantsDirects& composants = Composants();
  const std::string& texte = Echantillon();
  TexteEnAttente attente;
  size_t octets = 0;
  for (auto _ : etat) {
    if (attente.Vide()) {
      attente.Ajouter(texte);
      octets += texte.size();
    }
    std::string html = ExtraireJeton(attente, composants.Validateur(), composants.Traducteur());
    benchmark::DoNotOptimize(html);
  }
  etat.SetBytesProcessed(static_cast<int64_t>(octets - attente.Taille()));
}
BENCHMARK(BM_ExtraireJeton);

// The processing thread appends one token's HTML per pass; the buffer is
// drained once in 1024 appends so that it stays small, as the writer keeps it.
void BM_Ajouter(benchmark::State& etat) {
  TamponPartage tampon;
  const std::string jeton = "argv";
  int n = 0;
  for (auto _ : etat) {
    tampon.Ajouter(jeton);
    if (++n == 1024) {
      n = 0;
      benchmark::DoNotOptimize(tampon.Emporter());
    }
  }
}
BENCHMARK(BM_Ajouter);

// What the processing thread adds per token to see whether the HTML buffer
// has room: a relaxed load of the length kept beside the text.
void BM_Taille(benchmark::State& etat) {
  TamponPartage tampon;
  tampon.Ajouter("argv");
  for (auto _ : etat) benchmark::DoNotOptimize(tampon.Taille());
}
BENCHMARK(BM_Taille);

// The same question asked under the buffer's mutex, as an Emporter would: the
// way left out, for comparison.
void BM_TailleSousMutex(benchmark::State& etat) {
  Mutex mutex;
  TexteEnAttente contenu("argv");
  for (auto _ : etat) {
    Verrou verrou(&mutex);
    benchmark::DoNotOptimize(contenu.Taille());
  }
}
BENCHMARK(BM_TailleSousMutex);

// The writer's and the processing thread's most frequent pass: nothing
// pending.
void BM_ViderVide(benchmark::State& etat) {
  TamponPartage tampon;
  for (auto _ : etat) benchmark::DoNotOptimize(tampon.Emporter());
}
BENCHMARK(BM_ViderVide);

// One token in, one drain out: what a token costs the HTML buffer when the
// writer keeps up.
void BM_AjouterVider(benchmark::State& etat) {
  TamponPartage tampon;
  const std::string jeton = essai::Cle("int");
  for (auto _ : etat) {
    tampon.Ajouter(jeton);
    benchmark::DoNotOptimize(tampon.Emporter());
  }
}
BENCHMARK(BM_AjouterVider);

}  // namespace

BENCHMARK_MAIN();
