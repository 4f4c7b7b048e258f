// Module-wide objects that outlive the exit handlers.
//
// A function-local static is destroyed by the exit handlers, the latest
// built first: a server's objects, built once the program runs, would go
// before the program's own globals, and a global that still calls or
// releases a component at exit would reach a destroyed counter or table.
// ObjetDuModule<T>::Instance() builds its T on first use and only
// DetruireObjetsDuModule() destroys it; the module calls that when it is
// unloaded, which at the end of the process comes after every exit handler.
//
// Instance() is thread-safe, as the construction of a function-local static
// is. Header-only: each module that includes it keeps objects of its own.
#ifndef BIBLIOTHEQUES_OBJET_DU_MODULE_H_
#define BIBLIOTHEQUES_OBJET_DU_MODULE_H_

#include <array>
#include <cstddef>
#include <cstdlib>
#include <mutex>

namespace objets_du_module {

// The destructions owed, in the order the objects were built. Of trivial
// destruction, so that no exit handler touches them either.
inline constinit std::mutex verrou;
inline constinit std::array<void (*)(), 16> destructions{};
inline constinit std::size_t nombre = 0;

inline void Inscrire(void (*detruire)()) {
  std::lock_guard<std::mutex> garde(verrou);
  // More kinds of module-wide object than the array holds is a fault of
  // this program, found by its first run.
  if (nombre == destructions.size()) std::abort();
  destructions[nombre++] = detruire;
}

}  // namespace objets_du_module

template <class T>
class ObjetDuModule {
 public:
  // The module's T, built by the first call. Throws what T's construction
  // throws (the next call then tries again).
  static T& Instance() {
    static T* const objet = Construire();
    return *objet;
  }

 private:
  static T* Construire() {
    T* objet = new T;
    instance_ = objet;
    objets_du_module::Inscrire(&Detruire);
    return objet;
  }
  static void Detruire() {
    delete instance_;
    instance_ = nullptr;
  }

  static inline constinit T* instance_ = nullptr;
};

// Destroys every module-wide object built so far, the latest built first.
// REQUIRES: nothing uses them any more (the module is being unloaded).
inline void DetruireObjetsDuModule() {
  std::lock_guard<std::mutex> garde(objets_du_module::verrou);
  while (objets_du_module::nombre > 0) {
    objets_du_module::destructions[--objets_du_module::nombre]();
  }
}

#endif  // BIBLIOTHEQUES_OBJET_DU_MODULE_H_
