// The texts that registration writes, in Windows-1252 bytes: the server's
// module name, and the friendly name, version-independent ProgID and ProgID
// of each component, copied from its row of Composants() when the module is
// loaded, so that the registration exports find them built.
//
// One instance for the whole module (Instance()), built at load before any
// export can run and never changed afterwards; read-only. Never copied.
#ifndef SERVER_CHAINES_ENREGISTREMENT_H_
#define SERVER_CHAINES_ENREGISTREMENT_H_

#include <string>
#include <vector>

struct ChainesEnregistrement {
  // The texts of one component.
  struct Composant {
    std::string nomConvivial;
    std::string progIdIndependant;
    std::string progId;
  };

  // Throws std::bad_alloc when memory runs out.
  ChainesEnregistrement();
  ChainesEnregistrement(const ChainesEnregistrement&) = delete;
  ChainesEnregistrement& operator=(const ChainesEnregistrement&) = delete;

  const std::string nomModule;
  // One for each row of Composants(), in its order.
  const std::vector<Composant> composants;

  // The module-wide texts, built by the first call (the module's load-time
  // initialiser makes that call) and destroyed at unload, after the exit
  // handlers.
  static const ChainesEnregistrement& Instance();
};

#endif  // SERVER_CHAINES_ENREGISTREMENT_H_
