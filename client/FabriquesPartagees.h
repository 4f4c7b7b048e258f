// The class factories of the tree mode's components, each obtained from the
// runtime once by class identifier (the registry read and the server loaded
// once), then asked for one component per processing thread.
//
// Owned by the tree's entry point, made and destroyed on its thread while it
// is in the multithreaded apartment, so that no processing thread's leaving
// the runtime is the process's last and unloads a server under a factory
// held here. Creer is thread-safe: a factory is used by one thread at a
// time, as the servers' factories require, under the object's mutex.
#ifndef CLIENT_FABRIQUES_PARTAGEES_H_
#define CLIENT_FABRIQUES_PARTAGEES_H_

#include <mutex>
#include <vector>

#include "client/CrochetsTraitement.h"

class FabriquesPartagees : public SourceComposants {
 public:
  FabriquesPartagees() = default;
  // Gives back each factory's lock on its server and its reference.
  ~FabriquesPartagees() override;
  FabriquesPartagees(const FabriquesPartagees&) = delete;
  FabriquesPartagees& operator=(const FabriquesPartagees&) = delete;

  // The first call for a class gets its factory (CoGetClassObject), and
  // locks its server so that it stays loaded; a class whose factory could
  // not be had is asked again at the next call. Returns the runtime's or
  // the factory's result.
  HRESULT Creer(const CLSID& clsid, IUnknown** inconnu) override;

 private:
  struct Fabrique {
    CLSID clsid;
    IClassFactory* fabrique;  // one reference and one server lock, owned
  };
  std::mutex mutex_;
  std::vector<Fabrique> fabriques_;
};

#endif  // CLIENT_FABRIQUES_PARTAGEES_H_
