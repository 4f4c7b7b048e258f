// Makes the nothrow form of operator new fail on demand, so that the paths
// where the server cannot allocate an object or a factory can be shown.
#ifndef TESTS_SERVER_OBJETS_MEMOIRE_H_
#define TESTS_SERVER_OBJETS_MEMOIRE_H_

namespace essai {

// While an object of this class lives, every new (std::nothrow) of the
// calling thread returns NULL. Scoped; not copied.
class MemoireEpuisee {
 public:
  MemoireEpuisee();
  ~MemoireEpuisee();
  MemoireEpuisee(const MemoireEpuisee&) = delete;
  MemoireEpuisee& operator=(const MemoireEpuisee&) = delete;
};

}  // namespace essai

#endif  // TESTS_SERVER_OBJETS_MEMOIRE_H_
