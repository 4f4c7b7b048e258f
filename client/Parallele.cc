/*
 * Threads claim runs of indices from one shared atomic counter, the calling thread working as task
 * 0 beside those it starts.
 */
#include "client/Parallele.h"

#include <algorithm>
#include <atomic>
#include <thread>
#include <vector>

void EnParallele(size_t n, int taches,
                 const std::function<void(size_t debut, size_t fin, int tache)>& travail) {
  if (n == 0) return;
  const size_t fils = std::max<size_t>(1, std::min<size_t>(static_cast<size_t>(taches), n));
  // Runs small enough to share the work out evenly, large enough to keep a
  // directory's files together.
  const size_t longueur = std::clamp<size_t>(n / (fils * 8), 1, 16);
  std::atomic<size_t> suivant{0};
  const auto boucle = [&](int tache) {
    for (;;) {
      const size_t debut = suivant.fetch_add(longueur);
      if (debut >= n) return;
      // With n = 100 and 4 threads, runs hold 3 items and the last is cut to [99, 100).
      travail(debut, std::min(n, debut + longueur), tache);
    }
  };
  std::vector<std::thread> lances;
  for (size_t i = 1; i < fils; ++i) {
    try {
      lances.emplace_back(boucle, static_cast<int>(i));
    } catch (...) {
      break;
    }
  }
  boucle(0);
  // The threads use suivant and longueur on this stack frame, so they must end before it does.
  for (std::thread& t : lances) t.join();
}
