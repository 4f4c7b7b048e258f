// Scoped membership of the calling thread in the component runtime: the
// constructor enters it, the destructor leaves it.
//
// Made and destroyed on the same thread; never copied. While the object
// lives, that thread may create and call components.
#ifndef BIBLIOTHEQUES_CHARGEUR_COM_H_
#define BIBLIOTHEQUES_CHARGEUR_COM_H_

class ChargeurCOM {
 public:
  // The concurrency model asked of the runtime. A fixed underlying type, so
  // that any value (even an invalid one) can be passed and refused.
  enum ModeDemarrage : int {
    Appartement = 0,  // a single-threaded apartment
    MultiFil = 1,     // the multithreaded apartment
  };

  class ModeDemarrageInvalide {};
  class ErreurChargement {};

  // Enters the runtime in the given mode; entering again in the same model is
  // a success. Throws ModeDemarrageInvalide (no runtime call made) for
  // another mode value, ErreurChargement when the runtime refuses.
  explicit ChargeurCOM(const ModeDemarrage& mode);
  // Leaves the runtime once.
  ~ChargeurCOM();
  ChargeurCOM(const ChargeurCOM&) = delete;
  ChargeurCOM& operator=(const ChargeurCOM&) = delete;
};

#endif  // BIBLIOTHEQUES_CHARGEUR_COM_H_
