// The seven texts that registration writes, in Windows-1252 bytes: the
// server's module name, and the friendly name, version-independent ProgID and
// ProgID of each component.
//
// One instance for the whole module (Instance()), built at load before any
// export can run and never changed afterwards; read-only. Never copied.
#ifndef SERVER_CHAINES_ENREGISTREMENT_H_
#define SERVER_CHAINES_ENREGISTREMENT_H_

#include <string>

struct ChainesEnregistrement {
  ChainesEnregistrement();
  ChainesEnregistrement(const ChainesEnregistrement&) = delete;
  ChainesEnregistrement& operator=(const ChainesEnregistrement&) = delete;

  const std::string nomModule;
  const std::string nomConvivialValidation;
  const std::string progIdIndependantValidation;
  const std::string progIdValidation;
  const std::string nomConvivialTraduction;
  const std::string progIdIndependantTraduction;
  const std::string progIdTraduction;

  // The module-wide texts, built by the first call (the module's load-time
  // initialiser makes that call) and destroyed at unload, after the exit
  // handlers.
  static const ChainesEnregistrement& Instance();
};

#endif  // SERVER_CHAINES_ENREGISTREMENT_H_
