// Objects created by class identifier through a temporary registry: the
// test server loaded from the path registered, unloaded when its
// DllCanUnloadNow allows and not before, and every failure code.
#include <fcntl.h>
#include <sys/resource.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <gtest/gtest.h>

#include <algorithm>
#include <filesystem>
#include <fstream>
#include <functional>
#include <future>
#include <string>
#include <thread>
#include <vector>

#include "essai.h"
#include "plateforme/com.h"
#include "plateforme/confiance.h"
#include "plateforme/registre.h"
#include "support/CheminProfond.h"
#include "support/CopieEnEtat.h"
#include "support/EnMemoire.h"
#include "support/EntreLesPas.h"
#include "support/Groupes.h"
#include "support/RepertoireTemporaire.h"
#include "support/VariableTemporaire.h"

namespace {

const std::string kServeur = SERVEUR_ESSAI;
const std::string kSansPointEntree = SANS_POINT_ENTREE;

using essai::EstEnMemoire;

// For CLSID_EssaiObjet this gives CLSID\{0E55A1D0-0000-4000-8000-000000000001}\InprocServer32, the
// same key that the test server's DllRegisterServer writes. The braces come from StringFromCLSID.
std::string CleServeur(const CLSID& clsid) {
  LPOLESTR texte = nullptr;
  EXPECT_EQ(StringFromCLSID(clsid, &texte), S_OK);
  std::string cle = "CLSID\\";
  for (LPOLESTR c = texte; *c; ++c) cle += static_cast<char>(*c);
  CoTaskMemFree(texte);
  return cle + "\\InprocServer32";
}

// Writes the InprocServer32 key of `clsid`, with a default value of `type`
// holding `valeur` and its terminator, or no value when `type` is REG_NONE.
void Inscrire(const CLSID& clsid, const std::string& valeur, DWORD type = REG_SZ) {
  HKEY cle = nullptr;
  ASSERT_EQ(RegCreateKeyExA(HKEY_CLASSES_ROOT, CleServeur(clsid).c_str(), 0, nullptr,
                            REG_OPTION_NON_VOLATILE, KEY_ALL_ACCESS, nullptr, &cle, nullptr),
            ERROR_SUCCESS);
  if (type != REG_NONE) {
    // The + 1 stores the terminator, so an empty `valeur` still writes a value of one byte. That
    // keeps the "empty path" case apart from REG_NONE, where the key exists with no value at all.
    ASSERT_EQ(RegSetValueExA(cle, nullptr, 0, type, reinterpret_cast<const BYTE*>(valeur.c_str()),
                             static_cast<DWORD>(valeur.size() + 1)),
              ERROR_SUCCESS);
  }
  RegCloseKey(cle);
}

// A registry of the test's own and the calling thread in the multithreaded
// apartment.
class Creation : public ::testing::Test {
 protected:
  void SetUp() override { ASSERT_EQ(CoInitializeEx(nullptr, COINIT_MULTITHREADED), S_OK); }
  // The fixture's thread is the last one in COM here, so its CoUninitialize must unload the server
  // without any CoFreeUnusedLibraries. This holds only if the test has released its objects and
  // locks and joined its threads.
  void TearDown() override {
    CoUninitialize();
    EXPECT_FALSE(EstEnMemoire(kServeur)) << "the last CoUninitialize leaves the server loaded";
  }

  // EXPECT rather than ASSERT, because a gtest ASSERT cannot be used in a function that returns a
  // value. A failure is therefore recorded but does not stop the test, and callers must check the
  // pointer for null. The caller owns the reference returned.
  IEssai* Creer() {
    void* objet = nullptr;
    EXPECT_EQ(CoCreateInstance(CLSID_EssaiObjet, nullptr, CLSCTX_INPROC_SERVER, IID_IEssai, &objet),
              S_OK);
    return static_cast<IEssai*>(objet);
  }

  essai::RegistreTemporaire registre_;
};

TEST_F(Creation, LeServeurResteTantQuUnObjetVitPuisPart) {
  Inscrire(CLSID_EssaiObjet, kServeur);
  IEssai* premier = Creer();
  ASSERT_NE(premier, nullptr);
  IEssai* second = Creer();
  ASSERT_NE(second, nullptr);
  // The answer 2 also shows that both objects share one counter, hence one loaded copy of the
  // server.
  EXPECT_EQ(second->Vivants(), 2);
  // Objects are called directly, and the server is loaded only once.
  EXPECT_TRUE(EstEnMemoire(kServeur));
  premier->Release();
  CoFreeUnusedLibraries();
  // An ASSERT, because the next line calls into the server's code: had it been unloaded while
  // `second` lives, the call would crash instead of reporting a failure.
  ASSERT_TRUE(EstEnMemoire(kServeur));
  EXPECT_EQ(second->Vivants(), 1);
  second->Release();
  CoFreeUnusedLibraries();
  EXPECT_FALSE(EstEnMemoire(kServeur));

  // Asked again, it is loaded again.
  IEssai* troisieme = Creer();
  ASSERT_NE(troisieme, nullptr);
  EXPECT_EQ(troisieme->Vivants(), 1);
  // No CoFreeUnusedLibraries follows, which leaves the unloading to the CoUninitialize in
  // TearDown.
  troisieme->Release();
}

TEST_F(Creation, UnVerrouDuServeurLeGardeCharge) {
  Inscrire(CLSID_EssaiObjet, kServeur);
  // Takes or drops one server lock through a factory released straight away, so that between the
  // two calls nothing but the lock holds the server. The second call gets another factory, yet the
  // lock count is the module's: it goes from 0 to 1, then back to 0.
  auto verrouiller = [](BOOL oui) {
    void* fabrique = nullptr;
    ASSERT_EQ(CoGetClassObject(CLSID_EssaiObjet, CLSCTX_INPROC_SERVER, nullptr, IID_IClassFactory,
                               &fabrique),
              S_OK);
    auto* classe = static_cast<IClassFactory*>(fabrique);
    EXPECT_EQ(classe->LockServer(oui), S_OK);
    classe->Release();
  };
  verrouiller(TRUE);
  CoFreeUnusedLibraries();
  EXPECT_TRUE(EstEnMemoire(kServeur));
  verrouiller(FALSE);
  CoFreeUnusedLibraries();
  EXPECT_FALSE(EstEnMemoire(kServeur));
}

TEST_F(Creation, LaFabriqueDeCoGetClassObjectCreeDesObjets) {
  Inscrire(CLSID_EssaiObjet, kServeur);
  void* fabrique = nullptr;
  ASSERT_EQ(CoGetClassObject(CLSID_EssaiObjet, CLSCTX_INPROC_SERVER, nullptr, IID_IClassFactory,
                             &fabrique),
            S_OK);
  auto* classe = static_cast<IClassFactory*>(fabrique);
  void* objet = nullptr;
  ASSERT_EQ(classe->CreateInstance(nullptr, IID_IUnknown, &objet), S_OK);
  // The factory is released before the object it made, which must stay usable without it.
  classe->Release();
  static_cast<IUnknown*>(objet)->Release();

  int reserve = 0;
  // Any non-null value would do: the variable's own address makes the later null check prove that
  // the failing call cleared its output. The other tests start `objet` the same way.
  fabrique = &fabrique;
  EXPECT_EQ(CoGetClassObject(CLSID_EssaiObjet, CLSCTX_INPROC_SERVER, &reserve, IID_IClassFactory,
                             &fabrique),
            E_INVALIDARG);
  EXPECT_EQ(fabrique, nullptr);
  EXPECT_EQ(
      CoGetClassObject(CLSID_EssaiObjet, CLSCTX_INPROC_SERVER, nullptr, IID_IClassFactory, nullptr),
      E_POINTER);
}

TEST_F(Creation, ChaqueEchecASonCodeEtNeLaisseRien) {
  essai::RepertoireTemporaire temp;
  std::string texte = temp / "texte.so";
  std::ofstream(texte) << "pas un module\n";
  ASSERT_EQ(chmod(texte.c_str(), 0644), 0);  // whatever the umask
  std::filesystem::create_symlink("boucle", temp / "boucle");
  IUnknown* exterieur = reinterpret_cast<IUnknown*>(&temp);
  struct Cas {
    const char* quoi;
    std::function<void()> inscrire;
    CLSID clsid;
    DWORD contexte;
    IID interface;
    IUnknown* exterieur;
    HRESULT attendu;
  } cas[] = {
      {"class not registered", [] {}, CLSID_EssaiObjet, CLSCTX_INPROC_SERVER, IID_IEssai, nullptr,
       REGDB_E_CLASSNOTREG},
      {"key without value", [] { Inscrire(CLSID_EssaiObjet, "", REG_NONE); }, CLSID_EssaiObjet,
       CLSCTX_INPROC_SERVER, IID_IEssai, nullptr, REGDB_E_CLASSNOTREG},
      {"empty path", [] { Inscrire(CLSID_EssaiObjet, ""); }, CLSID_EssaiObjet, CLSCTX_INPROC_SERVER,
       IID_IEssai, nullptr, REGDB_E_CLASSNOTREG},
      {"relative path",
       [] { Inscrire(CLSID_EssaiObjet, std::filesystem::path(kServeur).filename().string()); },
       CLSID_EssaiObjet, CLSCTX_INPROC_SERVER, IID_IEssai, nullptr, REGDB_E_CLASSNOTREG},
      {"path not a string", [] { Inscrire(CLSID_EssaiObjet, kServeur, REG_BINARY); },
       CLSID_EssaiObjet, CLSCTX_INPROC_SERVER, IID_IEssai, nullptr, REGDB_E_CLASSNOTREG},
      {"context not in-process", [] { Inscrire(CLSID_EssaiObjet, kServeur); }, CLSID_EssaiObjet,
       CLSCTX_LOCAL_SERVER, IID_IEssai, nullptr, REGDB_E_CLASSNOTREG},
      {"file missing", [&] { Inscrire(CLSID_EssaiObjet, temp / "absent.so"); }, CLSID_EssaiObjet,
       CLSCTX_INPROC_SERVER, IID_IEssai, nullptr, CO_E_DLLNOTFOUND},
      {"a file where a directory should be",
       [&] { Inscrire(CLSID_EssaiObjet, temp / "texte.so/serveur.so"); }, CLSID_EssaiObjet,
       CLSCTX_INPROC_SERVER, IID_IEssai, nullptr, CO_E_DLLNOTFOUND},
      {"links in a loop", [&] { Inscrire(CLSID_EssaiObjet, temp / "boucle/serveur.so"); },
       CLSID_EssaiObjet, CLSCTX_INPROC_SERVER, IID_IEssai, nullptr,
       HRESULT_FROM_WIN32(ERROR_BAD_PATHNAME)},
      {"not a module", [&] { Inscrire(CLSID_EssaiObjet, texte); }, CLSID_EssaiObjet,
       CLSCTX_INPROC_SERVER, IID_IEssai, nullptr, CO_E_ERRORINDLL},
      {"entry point missing", [] { Inscrire(CLSID_EssaiObjet, kSansPointEntree); },
       CLSID_EssaiObjet, CLSCTX_INPROC_SERVER, IID_IEssai, nullptr, CO_E_ERRORINDLL},
      {"class not served", [] { Inscrire(CLSID_EssaiInconnu, kServeur); }, CLSID_EssaiInconnu,
       CLSCTX_INPROC_SERVER, IID_IEssai, nullptr, CLASS_E_CLASSNOTAVAILABLE},
      {"factory refusing", [] { Inscrire(CLSID_EssaiRefus, kServeur); }, CLSID_EssaiRefus,
       CLSCTX_INPROC_SERVER, IID_IEssai, nullptr, kRefusFabrique},
      {"interface not answered", [] { Inscrire(CLSID_EssaiObjet, kServeur); }, CLSID_EssaiObjet,
       CLSCTX_INPROC_SERVER, IID_IClassFactory, nullptr, E_NOINTERFACE},
      {"aggregation", [] { Inscrire(CLSID_EssaiObjet, kServeur); }, CLSID_EssaiObjet,
       CLSCTX_INPROC_SERVER, IID_IUnknown, exterieur, CLASS_E_NOAGGREGATION},
  };
  for (const auto& c : cas) {
    SCOPED_TRACE(c.quoi);
    essai::RegistreTemporaire propre;
    c.inscrire();
    // The relative path would name the server from its own directory.
    auto avant = std::filesystem::current_path();
    std::filesystem::current_path(std::filesystem::path(kServeur).parent_path());
    void* objet = &objet;
    HRESULT hr = CoCreateInstance(c.clsid, c.exterieur, c.contexte, c.interface, &objet);
    std::filesystem::current_path(avant);
    EXPECT_EQ(hr, c.attendu);
    EXPECT_EQ(objet, nullptr);
    CoFreeUnusedLibraries();
    EXPECT_FALSE(EstEnMemoire(kServeur));
    EXPECT_FALSE(EstEnMemoire(kSansPointEntree));
  }
}

TEST_F(Creation, UnRegistreIllisibleEstUneErreurDeLecture) {
  std::ofstream(registre_.fichier()) << std::string(4096, 'x');
  ASSERT_EQ(chmod(registre_.fichier().c_str(), 0600), 0);  // whatever the umask
  void* objet = &objet;
  EXPECT_EQ(CoCreateInstance(CLSID_EssaiObjet, nullptr, CLSCTX_INPROC_SERVER, IID_IEssai, &objet),
            REGDB_E_READREGDB);
  EXPECT_EQ(objet, nullptr);
}

// Leaves the process no file descriptor to open: the limit lowered to the
// highest one in use, and every free one below it taken.
void PlusAucunDescripteur() {
  int plus_haut = 0;
  for (const auto& entree : std::filesystem::directory_iterator("/proc/self/fd")) {
    // The listing includes the descriptor the iterator itself uses. It is closed when the loop
    // ends, leaving a free number that the opens below take up.
    plus_haut = std::max(plus_haut, std::stoi(entree.path().filename().string()));
  }
  // The limit is one more than the highest number allowed: with 7 the highest in use, it becomes 8
  // and 0 to 7 stay valid. The hard limit drops too, and an unprivileged process cannot raise it
  // again, so this must run in a child process.
  rlimit limite{static_cast<rlim_t>(plus_haut) + 1, static_cast<rlim_t>(plus_haut) + 1};
  setrlimit(RLIMIT_NOFILE, &limite);
  // The descriptors are left open on purpose; the loop ends at the first open that fails.
  while (open("/dev/null", O_RDONLY) >= 0) {
  }
}

// Out of file descriptors, whether for the registry or for the server, the
// result says so: neither the registry nor the server is at fault.
TEST_F(Creation, PlusAucunDescripteurEstSignaleTelQuel) {
  Inscrire(CLSID_EssaiObjet, kServeur);
  for (bool registre_ouvert : {false, true}) {
    SCOPED_TRACE(registre_ouvert ? "the registry open, the server to load"
                                 : "the registry to open");
    // The child alone loses its descriptors. It leaves through _exit, so that neither gtest nor
    // the destructors of objects copied from the parent run twice. Its status is 0 for the
    // expected code, 1 for another result and 2 when the registry could not be opened beforehand.
    pid_t pid = fork();
    if (pid == 0) {
      HKEY cle = nullptr;
      // The child's own connection to the registry, before the limit.
      if (registre_ouvert &&
          RegOpenKeyExA(HKEY_CLASSES_ROOT, "CLSID", 0, KEY_READ, &cle) != ERROR_SUCCESS) {
        _exit(2);
      }
      PlusAucunDescripteur();
      void* objet = nullptr;
      HRESULT hr =
          CoCreateInstance(CLSID_EssaiObjet, nullptr, CLSCTX_INPROC_SERVER, IID_IEssai, &objet);
      _exit(hr == HRESULT_FROM_WIN32(ERROR_TOO_MANY_OPEN_FILES) ? 0 : 1);
    }
    int etat = 0;
    waitpid(pid, &etat, 0);
    // A child killed by a signal fails too, through WIFEXITED. On failure the raw status is
    // printed: an exit with 1 shows as 256, with 2 as 512.
    EXPECT_TRUE(WIFEXITED(etat) && WEXITSTATUS(etat) == 0) << etat;
  }
}

TEST_F(Creation, DesFilsCreentEnMemeTemps) {
  Inscrire(CLSID_EssaiObjet, kServeur);
  std::vector<std::thread> fils;
  std::atomic<int> echecs{0};
  for (int f = 0; f < 4; ++f) {
    fils.emplace_back([&] {
      // Each thread enters COM for itself. The fixture's thread stays in throughout, so no
      // worker's CoUninitialize is the last one and the server is not unloaded by it while others
      // create.
      if (CoInitializeEx(nullptr, COINIT_MULTITHREADED) != S_OK) ++echecs;
      for (int i = 0; i < 50; ++i) {
        IEssai* objet = Creer();
        // The count depends on how the threads interleave, but the object just created is in it,
        // so it cannot be under 1.
        if (objet == nullptr || objet->Vivants() < 1) ++echecs;
        if (objet != nullptr) objet->Release();
      }
      CoUninitialize();
    });
  }
  for (auto& f : fils) f.join();
  EXPECT_EQ(echecs.load(), 0);
  CoFreeUnusedLibraries();
  EXPECT_FALSE(EstEnMemoire(kServeur));
}

// A copy of the test server, in a state that decides whether the runtime
// may load it.
struct ServeurEnEtat {
  const char* quoi;
  essai::EtatCopie etat;
  bool refuse;
  // Empty for the accepted rows, which do not look at it.
  const char* commande;  // the mending command, followed by the path it names
  bool repertoire;       // which names the directory, not the file
};

// Registers each copy in turn, and checks that a refused one is never
// loaded and is told in one sentence naming it and its mend.
void EssayerServeurs(const std::vector<ServeurEnEtat>& cas) {
  for (const auto& c : cas) {
    SCOPED_TRACE(c.quoi);
    essai::RegistreTemporaire registre;
    essai::RepertoireTemporaire temp;
    const std::string copie = essai::CopierEnEtat(kServeur, temp.chemin(), "copie.so", c.etat);
    Inscrire(CLSID_EssaiObjet, copie);
    // Clears the sentence kept from an earlier refusal, so that the one read below can only come
    // from this row.
    OublierDernierRefus();
    void* objet = nullptr;
    HRESULT hr =
        CoCreateInstance(CLSID_EssaiObjet, nullptr, CLSCTX_INPROC_SERVER, IID_IEssai, &objet);
    if (!c.refuse) {
      EXPECT_EQ(hr, S_OK);
      if (objet) static_cast<IEssai*>(objet)->Release();
      // Unloads the accepted copy before the end of the pass, where its temporary directory goes
      // out of scope.
      CoFreeUnusedLibraries();
      continue;
    }
    EXPECT_EQ(hr, HRESULT_FROM_WIN32(ERROR_UNTRUSTED_MOUNT_POINT));
    EXPECT_EQ(objet, nullptr);
    EXPECT_FALSE(EstEnMemoire(copie)) << "a refused server was loaded";
    char refus[2048] = {};
    EXPECT_GT(RaisonDernierRefusA(refus, sizeof refus), 0u);
    const std::string texte = refus;
    // For a copy at /tmp/x/copie.so, the sentence must name '/tmp/x/copie.so' after the command
    // when the file is at fault, and '/tmp/x' when its directory is. The server itself is named in
    // both cases.
    const std::string nomme =
        c.repertoire ? std::filesystem::path(copie).parent_path().string() : copie;
    EXPECT_NE(texte.find("component server '" + copie + "'"), std::string::npos) << texte;
    EXPECT_NE(texte.find(std::string(c.commande) + " '" + nomme + "'"), std::string::npos) << texte;
    // Asked directly, the check gives the plain Win32 code, which CoCreateInstance returned
    // wrapped in an HRESULT.
    EXPECT_EQ(VerifierServeurA(copie.c_str()), ERROR_UNTRUSTED_MOUNT_POINT);
  }
}

TEST_F(Creation, UnServeurQueDAutresPeuventEcrireNEstJamaisCharge) {
  EssayerServeurs({
      {"0755 in a 0755 directory", {0755, 0755}, false, "", false},
      {"0755 in a sticky directory anyone can write", {0755, 01777}, false, "", false},
      {"writable by others", {0757, 0755}, true, "chmod go-w", false},
      {"in a directory anyone can write", {0755, 0777}, true, "chmod go-w", true},
  });
}

// A group that may write is someone else, unless it is the owner's private
// group (named after the owner, no other member), as umask 002 leaves
// files on systems that give each user one.
TEST_F(Creation, UnServeurQueSonGroupePeutEcrireSeulementSIlEstLeSienPropre) {
  std::vector<ServeurEnEtat> cas;
  if (const auto autres = essai::GroupeDAutres()) {
    cas.push_back(
        {"writable by a group of others", {0775, 0755, 0, 0, *autres}, true, "chmod go-w", false});
    cas.push_back({"in a directory a group of others can write",
                   {0755, 0775, 0, 0, *autres},
                   true,
                   "chmod go-w",
                   true});
  }
  if (const auto prive = essai::GroupePrive()) {
    cas.push_back(
        {"writable by the owner's private group", {0775, 0755, 0, 0, *prive}, false, "", false});
    cas.push_back({"in a directory of the owner's private group",
                   {0755, 0775, 0, 0, *prive},
                   false,
                   "",
                   false});
  }
  if (cas.empty()) GTEST_SKIP() << "the test user has neither a private group nor another one";
  EssayerServeurs(cas);
}

TEST_F(Creation, UnServeurDUnAutreUtilisateurNEstJamaisCharge) {
  if (geteuid() != 0) GTEST_SKIP() << "giving a file to another user needs root";
  constexpr uid_t kAutre = 65534;  // nobody
  // The last two numbers are the owners of the file and of the directory. Both modes are 0755, so
  // ownership alone can cause the refusal.
  EssayerServeurs({
      {"owned by another user", {0755, 0755, kAutre, 0}, true, "chown root", false},
      {"in a directory of another user", {0755, 0755, 0, kAutre}, true, "chown root", true},
  });
}

// What a server's code would have left had any of it run: the test
// server's mark (serveur_essai.cc), in a file of the fixture's own.
class ServeurExamine : public Creation {
 protected:
  ServeurExamine() : temoin_("QUELVAR_ESSAI_TEMOIN", (temp_ / "temoin").c_str()) {}

  // Registers `valeur` as the server of CLSID_EssaiObjet and asks for an
  // object; the result. CodeExecute() then tells whether any server code
  // ran on the way.
  HRESULT Essayer(const std::string& valeur) {
    std::filesystem::remove(temp_ / "temoin");
    Inscrire(CLSID_EssaiObjet, valeur);
    OublierDernierRefus();
    void* objet = nullptr;
    HRESULT hr =
        CoCreateInstance(CLSID_EssaiObjet, nullptr, CLSCTX_INPROC_SERVER, IID_IEssai, &objet);
    if (objet != nullptr) static_cast<IEssai*>(objet)->Release();
    CoFreeUnusedLibraries();
    return hr;
  }
  bool CodeExecute() const { return std::filesystem::exists(temp_ / "temoin"); }
  std::string Refus() const {
    char texte[2048] = {};
    return RaisonDernierRefusA(texte, sizeof texte) > 0 ? texte : "";
  }

  essai::RepertoireTemporaire temp_;
  essai::VariableTemporaire temoin_;
};

// A stale registration names a directory someone else has since made, and
// which they rename away just as the check looks at it and back at once:
// the check finds the server missing, and missing it stays.
TEST_F(ServeurExamine, UneInscriptionPerimeeQuiRevientNEstJamaisChargee) {
  namespace fs = std::filesystem;
  essai::CreerDossiers(temp_ / "autrui", fs::perms::all);  // anyone's
  const std::string copie = temp_ / "autrui/copie.so";
  fs::copy_file(kServeur, copie);
  ASSERT_EQ(chmod(copie.c_str(), 0755), 0);
  HRESULT hr;
  {
    essai::EntreLesPas pas(
        "autrui", [&] { fs::rename(temp_ / "autrui", temp_ / "cache"); },
        [&] { fs::rename(temp_ / "cache", temp_ / "autrui"); });
    hr = Essayer(copie);
    EXPECT_TRUE(pas.vu()) << "the check never looked at the directory";
  }
  EXPECT_EQ(hr, CO_E_DLLNOTFOUND);
  EXPECT_FALSE(CodeExecute()) << "the server's code ran";
  EXPECT_FALSE(EstEnMemoire(copie));
}

// A short path whose form without links is longer than any path the
// system opens: the server is never loaded, whatever lies that deep.
TEST_F(ServeurExamine, UnCheminSansLiensTropLongNEstJamaisCharge) {
  const struct {
    mode_t repertoire;
    HRESULT attendu;
  } cas[] = {
      {0777, HRESULT_FROM_WIN32(ERROR_UNTRUSTED_MOUNT_POINT)},
      {0755, HRESULT_FROM_WIN32(ERROR_FILENAME_EXCED_RANGE)},
  };
  for (const auto& c : cas) {
    SCOPED_TRACE(c.repertoire);
    essai::CheminProfond profond(temp_.chemin(), kServeur, "copie.so", c.repertoire);
    EXPECT_EQ(Essayer(profond.court()), c.attendu);
    EXPECT_FALSE(CodeExecute()) << "the server's code ran";
  }
}

// /proc/self/fd/N leads to whatever file is open there, deleted or never
// named, whatever its text says: such a link, or a link to one, is refused
// for where it leads.
TEST_F(ServeurExamine, UnLienDuSystemeDeProcessusNEstJamaisCharge) {
  namespace fs = std::filesystem;
  const std::string copie = temp_ / "copie.so";
  fs::copy_file(kServeur, copie);
  ASSERT_EQ(chmod(copie.c_str(), 0755), 0);
  const int ouvert = open(copie.c_str(), O_RDONLY | O_CLOEXEC);
  ASSERT_GE(ouvert, 0);
  const std::string n = std::to_string(ouvert);
  essai::CreerDossiers(temp_ / "liens");
  fs::create_symlink("/proc/self/fd/" + n, temp_ / "liens/vers_fd");
  const struct {
    const char* quoi;
    std::string valeur;
    bool supprime;  // the copy deleted first
  } cas[] = {
      {"a link of the user's own to /proc/self/fd/N", temp_ / "liens/vers_fd", false},
      {"/proc/self/fd/N", "/proc/self/fd/" + n, false},
      {"/proc/self/fd/N of a deleted file", "/proc/self/fd/" + n, true},
      {"/dev/fd/N of a deleted file", "/dev/fd/" + n, true},
      {"/proc/thread-self/fd/N of a deleted file", "/proc/thread-self/fd/" + n, true},
  };
  for (const auto& c : cas) {
    SCOPED_TRACE(c.quoi);
    if (c.supprime) fs::remove(copie);
    EXPECT_EQ(Essayer(c.valeur), HRESULT_FROM_WIN32(ERROR_UNTRUSTED_MOUNT_POINT));
    EXPECT_FALSE(CodeExecute()) << "the server's code ran";
    EXPECT_NE(Refus().find("process file system"), std::string::npos) << Refus();
  }
  close(ouvert);
}

// Not a Creation test: that fixture keeps the calling thread in COM until TearDown, so no
// CoUninitialize made in the body could be the last.
TEST(CreationFin, LeDernierFilSortantDechargeCeQuiPeutPartir) {
  essai::RegistreTemporaire registre;
  Inscrire(CLSID_EssaiObjet, kServeur);
  ASSERT_EQ(CoInitializeEx(nullptr, COINIT_APARTMENTTHREADED), S_OK);
  void* objet = nullptr;
  ASSERT_EQ(CoCreateInstance(CLSID_EssaiObjet, nullptr, CLSCTX_INPROC_SERVER, IID_IEssai, &objet),
            S_OK);
  static_cast<IEssai*>(objet)->Release();

  // Another thread still in COM: leaving here is not the last.
  std::promise<void> entre, partir;
  std::thread autre([&] {
    EXPECT_EQ(CoInitializeEx(nullptr, COINIT_MULTITHREADED), S_OK);
    entre.set_value();
    partir.get_future().wait();
    CoUninitialize();
  });
  entre.get_future().wait();
  CoUninitialize();
  EXPECT_TRUE(EstEnMemoire(kServeur));
  partir.set_value();
  autre.join();
  // The other thread's CoUninitialize was the last, and it unloaded a server that it had not
  // loaded itself.
  EXPECT_FALSE(EstEnMemoire(kServeur));

  // A live object keeps its server through the last CoUninitialize.
  ASSERT_EQ(CoInitializeEx(nullptr, COINIT_MULTITHREADED), S_OK);
  ASSERT_EQ(CoCreateInstance(CLSID_EssaiObjet, nullptr, CLSCTX_INPROC_SERVER, IID_IEssai, &objet),
            S_OK);
  CoUninitialize();
  EXPECT_TRUE(EstEnMemoire(kServeur));
  // No thread is in COM any more, yet the object is still called directly and
  // CoFreeUnusedLibraries still unloads its server.
  static_cast<IEssai*>(objet)->Release();
  CoFreeUnusedLibraries();
  EXPECT_FALSE(EstEnMemoire(kServeur));
}

}  // namespace
