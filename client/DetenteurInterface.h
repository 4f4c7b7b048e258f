// Holds one reference on a component interface and releases it when the
// holder ends, on every way out of the scope.
//
// Owned by the thread that obtained the interface; not copied, not shared.
#ifndef CLIENT_DETENTEUR_INTERFACE_H_
#define CLIENT_DETENTEUR_INTERFACE_H_

template <class I>
class DetenteurInterface {
 public:
  DetenteurInterface() = default;
  ~DetenteurInterface() { Relacher(); }
  DetenteurInterface(const DetenteurInterface&) = delete;
  DetenteurInterface& operator=(const DetenteurInterface&) = delete;

  I* Pointeur() const { return interface; }
  // Where an out argument stores a new reference. REQUIRES: nothing held.
  I** Adresse() { return &interface; }

  // Releases the reference now, if one is held.
  void Relacher() {
    if (interface != nullptr) interface->Release();
    interface = nullptr;
  }

 private:
  I* interface = nullptr;
};

#endif  // CLIENT_DETENTEUR_INTERFACE_H_
