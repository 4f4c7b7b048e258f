/*
 * Maps thread creation, resumption, joining and closing onto the Win32 calls, behind one object
 * shared by the whole process.
 */
#include "client/ServicesFils.h"

namespace {

class ServicesSysteme : public ServicesFils {
 public:
  HANDLE CreerSuspendu(LPTHREAD_START_ROUTINE routine, LPVOID parametre) override {
    DWORD identifiant;  // not used, but the call wants somewhere to put it
    return CreateThread(nullptr, 0, routine, parametre, CREATE_SUSPENDED, &identifiant);
  }
  // Success yields the previous suspend count, 1 for a thread fresh from CreerSuspendu, so only -1
  // means failure.
  bool Reprendre(HANDLE fil) override { return ResumeThread(fil) != static_cast<DWORD>(-1); }
  bool AttendreTous(const HANDLE* fils, DWORD nombre) override {
    DWORD r = WaitForMultipleObjects(nombre, fils, TRUE, INFINITE);
    // With three threads, 0 to 2 and 128 to 130 pass; WAIT_FAILED (0xFFFFFFFF) falls outside both
    // ranges.
    return r < WAIT_OBJECT_0 + nombre || (r >= WAIT_ABANDONED_0 && r < WAIT_ABANDONED_0 + nombre);
  }
  void Fermer(HANDLE fil) override { CloseHandle(fil); }
};

}  // namespace

ServicesFils& ServicesFils::Systeme() {
  static ServicesSysteme systeme;
  return systeme;
}
