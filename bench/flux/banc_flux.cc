// Throughput of the text-mode streams on a 16 MB file of source-like lines
// with CR LF ends: getline through FluxTexteEntree, and writing lines through
// FluxTexteSortie; the binary standard streams doing the same work without
// conversion are measured beside them for reference.
#include <benchmark/benchmark.h>

#include <fstream>
#include <string>
#include <vector>

#include "plateforme/flux_texte.h"
#include "support/RepertoireTemporaire.h"

namespace {

constexpr size_t kTaille = size_t{16} << 20;

// The lines of the measured text, without their ends.
const std::vector<std::string>& Lignes() {
  static const std::vector<std::string> lignes = [] {
    const char* modeles[] = {"#include <vector>",
                             "",
                             "int main(int argc, char** argv) {",
                             "   for (int i = 0; i < argc; ++i) {",
                             "      std::cout << argv[i] << \"&\\n\";",
                             "   }",
                             "}"};
    std::vector<std::string> l;
    size_t total = 0;
    for (size_t i = 0; total < kTaille; ++i) {
      l.push_back(modeles[i % 7]);
      total += l.back().size() + 2;
    }
    return l;
  }();
  return lignes;
}

class Fichier {
 public:
  Fichier() : chemin_(rep_ / "source.cpp") {
    std::ofstream f(chemin_, std::ios::binary);
    for (const std::string& ligne : Lignes()) {
      f << ligne << "\r\n";
      taille_ += ligne.size() + 2;
    }
  }
  const std::string& chemin() const { return chemin_; }
  size_t taille() const { return taille_; }
  const essai::RepertoireTemporaire& rep() const { return rep_; }

 private:
  essai::RepertoireTemporaire rep_;
  std::string chemin_;
  size_t taille_ = 0;
};

const Fichier& Source() {
  static const Fichier fichier;
  return fichier;
}

template <class Flux>
void Getline(benchmark::State& etat) {
  const Fichier& source = Source();
  for (auto _ : etat) {
    Flux flux(source.chemin());
    size_t lignes = 0;
    for (std::string ligne; std::getline(flux, ligne);) ++lignes;
    benchmark::DoNotOptimize(lignes);
  }
  etat.SetBytesProcessed(static_cast<int64_t>(etat.iterations() * source.taille()));
}

struct IfstreamBinaire : std::ifstream {
  explicit IfstreamBinaire(const std::string& chemin) : std::ifstream(chemin, std::ios::binary) {}
};

struct OfstreamBinaire : std::ofstream {
  explicit OfstreamBinaire(const std::string& chemin) : std::ofstream(chemin, std::ios::binary) {}
};

template <class Flux>
void Ecriture(benchmark::State& etat) {
  const std::string chemin = Source().rep() / "page.html";
  size_t octets = 0;
  for (auto _ : etat) {
    Flux flux(chemin);
    octets = 0;
    for (const std::string& ligne : Lignes()) {
      flux << ligne << '\n';
      octets += ligne.size() + 1;
    }
    flux.flush();
  }
  etat.SetBytesProcessed(static_cast<int64_t>(etat.iterations() * octets));
}

// Wall time, for the ns and the MB/s alike: a write's time includes the
// kernel's, which the process's CPU time leaves out.
BENCHMARK(Getline<plateforme::FluxTexteEntree>)
    ->Name("Getline/FluxTexteEntree")
    ->UseRealTime()
    ->Unit(benchmark::kMillisecond);
BENCHMARK(Getline<IfstreamBinaire>)
    ->Name("Getline/ifstream_binaire")
    ->UseRealTime()
    ->Unit(benchmark::kMillisecond);
BENCHMARK(Ecriture<plateforme::FluxTexteSortie>)
    ->Name("Ecriture/FluxTexteSortie")
    ->UseRealTime()
    ->Unit(benchmark::kMillisecond);
BENCHMARK(Ecriture<OfstreamBinaire>)
    ->Name("Ecriture/ofstream_binaire")
    ->UseRealTime()
    ->Unit(benchmark::kMillisecond);

}  // namespace

BENCHMARK_MAIN();
