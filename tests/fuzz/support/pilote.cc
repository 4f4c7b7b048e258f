// A stand-in for libFuzzer where it is not available (g++ builds): replays
// every seed file of the directories given, then feeds the target inputs
// mutated from the seeds by a generator with a fixed seed, so every run of
// the ordinary tests checks the same inputs.
//
//   cible [--generes=N] [--graine=S] [--taille-max=M] REPERTOIRE...
//
// --graine=0 draws a seed from the clock (printed, to replay a failure).
// When the target aborts, the input is written to ./echec-<cible>.bin first.
#include <signal.h>
#include <unistd.h>

#include <algorithm>
#include <chrono>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <random>
#include <string>
#include <vector>

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* donnees, size_t taille);

namespace {

// The input being run, for the abort handler.
const std::string* entree_courante = nullptr;
std::string fichier_echec;

void SurAbandon(int) {
  if (entree_courante != nullptr) {
    if (FILE* f = std::fopen(fichier_echec.c_str(), "wb")) {
      std::fwrite(entree_courante->data(), 1, entree_courante->size(), f);
      std::fclose(f);
      const char message[] = "fuzz driver: failing input written to ";
      [[maybe_unused]] ssize_t n = write(2, message, sizeof message - 1);
      n = write(2, fichier_echec.data(), fichier_echec.size());
      n = write(2, "\n", 1);
    }
  }
  signal(SIGABRT, SIG_DFL);
  raise(SIGABRT);
}

void Executer(const std::string& entree) {
  entree_courante = &entree;
  LLVMFuzzerTestOneInput(reinterpret_cast<const uint8_t*>(entree.data()), entree.size());
  entree_courante = nullptr;
}

// One of a few classic mutations of `base`, with `autre` for splicing.
std::string Muter(std::string base, const std::string& autre, std::mt19937_64& alea,
                  size_t taille_max) {
  auto tirer = [&](size_t n) { return n == 0 ? 0 : static_cast<size_t>(alea() % n); };
  int mutations = 1 + static_cast<int>(tirer(8));
  for (int m = 0; m < mutations; ++m) {
    switch (tirer(7)) {
      case 0:  // change a byte
        if (!base.empty()) base[tirer(base.size())] = static_cast<char>(alea());
        break;
      case 1:  // insert random bytes
        base.insert(tirer(base.size() + 1), std::string(1 + tirer(8), static_cast<char>(alea())));
        break;
      case 2:  // remove a range
        if (!base.empty()) {
          size_t debut = tirer(base.size());
          base.erase(debut, 1 + tirer(base.size() - debut));
        }
        break;
      case 3:  // repeat a range
        if (!base.empty()) {
          size_t debut = tirer(base.size());
          std::string morceau = base.substr(debut, 1 + tirer(16));
          base.insert(tirer(base.size() + 1), morceau);
        }
        break;
      case 4:  // splice with another input
        base = base.substr(0, tirer(base.size() + 1)) + autre.substr(tirer(autre.size() + 1));
        break;
      case 5: {  // an interesting byte
        static const char interessants[] = {'\r',
                                            '\n',
                                            0x1A,
                                            '#',
                                            '<',
                                            '&',
                                            '_',
                                            '\\',
                                            0,
                                            '\t',
                                            ' ',
                                            'i',
                                            static_cast<char>(0xE9),
                                            static_cast<char>(0xFF)};
        base.insert(tirer(base.size() + 1), 1, interessants[tirer(sizeof interessants)]);
        break;
      }
      default:  // fresh random bytes
        base = std::string(tirer(64), '\0');
        for (char& c : base) c = static_cast<char>(alea());
        break;
    }
  }
  if (base.size() > taille_max) base.resize(taille_max);
  return base;
}

}  // namespace

int main(int argc, char** argv) {
  uint64_t generes = 10000;
  uint64_t graine = 1;
  size_t taille_max = 4096;
  std::vector<std::string> graines;
  for (int i = 1; i < argc; ++i) {
    std::string arg = argv[i];
    if (arg.rfind("--generes=", 0) == 0) {
      generes = std::strtoull(arg.c_str() + 10, nullptr, 10);
    } else if (arg.rfind("--graine=", 0) == 0) {
      graine = std::strtoull(arg.c_str() + 9, nullptr, 10);
    } else if (arg.rfind("--taille-max=", 0) == 0) {
      taille_max = std::strtoull(arg.c_str() + 13, nullptr, 10);
    } else {
      std::vector<std::filesystem::path> fichiers;
      for (const auto& e : std::filesystem::directory_iterator(arg)) {
        if (e.is_regular_file()) fichiers.push_back(e.path());
      }
      std::sort(fichiers.begin(), fichiers.end());
      for (const auto& f : fichiers) {
        std::ifstream in(f, std::ios::binary);
        graines.emplace_back(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
      }
    }
  }
  if (graine == 0) {
    graine = static_cast<uint64_t>(std::chrono::steady_clock::now().time_since_epoch().count());
  }
  fichier_echec = "echec-" + std::filesystem::path(argv[0]).filename().string() + ".bin";
  signal(SIGABRT, SurAbandon);

  for (const std::string& g : graines) Executer(g);
  if (graines.empty()) graines.emplace_back();
  std::mt19937_64 alea(graine);
  for (uint64_t n = 0; n < generes; ++n) {
    const std::string& base = graines[alea() % graines.size()];
    const std::string& autre = graines[alea() % graines.size()];
    Executer(Muter(base, autre, alea, taille_max));
  }
  std::printf("fuzz driver: %zu seeds and %llu generated inputs (seed %llu), no failure\n",
              graines.size(), static_cast<unsigned long long>(generes),
              static_cast<unsigned long long>(graine));
  return 0;
}
