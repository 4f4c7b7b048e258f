// The loader: look-up by name and by address, reference counts and real
// unloading, the bare-name search, load failures and path copies.
#include <unistd.h>

#include <gtest/gtest.h>

#include <atomic>
#include <filesystem>
#include <fstream>
#include <string>
#include <thread>
#include <vector>

#include "plateforme/com.h"
#include "plateforme/noyau.h"
#include "support/EnMemoire.h"
#include "support/RepertoireTemporaire.h"

namespace {

// The build supplies this path. It must be spelled exactly as the loader reports it, since a test
// below compares it with Chemin().
const std::string kModule = MODULE_ESSAI;

using essai::EstEnMemoire;

// The result counts the characters without the terminator, so it gives the string's length
// directly. It is 0 for an unknown handle, which gives an empty string.
std::string Chemin(HMODULE module) {
  char tampon[4096];
  DWORD n = GetModuleFileNameA(module, tampon, sizeof tampon);
  return std::string(tampon, n);
}

// Used only for its address, which lies inside the executable and not in a loaded library.
int FonctionDuProgramme() { return 7; }

// Loads the test module for one test and unloads it at the end.
class Modules : public ::testing::Test {
 protected:
  void SetUp() override {
    module_ = LoadLibraryA(kModule.c_str());
    // A fatal failure here skips the test body, but TearDown still runs, which is why it checks
    // for null.
    ASSERT_NE(module_, nullptr) << GetLastError();
  }
  void TearDown() override {
    if (module_ != nullptr) {
      // Gives back the one reference that the fixture holds. A test that frees module_ itself must
      // leave another reference behind the handle or store a new handle in module_.
      EXPECT_TRUE(FreeLibrary(module_));
    }
    // A reference that a test took and did not return keeps the module mapped, and shows here.
    EXPECT_FALSE(EstEnMemoire(kModule));
  }
  HMODULE module_ = nullptr;
};

TEST_F(Modules, TrouveParNomDeFichierSansCasseEtAvecOuSansExtension) {
  // Case is ignored, and .so, .dll or no extension all name the same module. A final dot counts as
  // an extension of its own and does not match, no more than .exe or the mere beginning of the
  // name.
  struct Cas {
    const char* nom;
    bool trouve;
  } cas[] = {
      {"module_essai.so", true},   {"MODULE_ESSAI.SO", true}, {"Module_Essai.DLL", true},
      {"module_essai", true},      {"module_essai.", false},  {"module_essai.exe", false},
      {"autre_module.dll", false}, {"module_ess", false},
  };
  for (const auto& c : cas) {
    SetLastError(0);
    HMODULE trouve = GetModuleHandleA(c.nom);
    EXPECT_EQ(trouve, c.trouve ? module_ : nullptr) << c.nom;
    if (!c.trouve) {
      EXPECT_EQ(GetLastError(), static_cast<DWORD>(ERROR_MOD_NOT_FOUND)) << c.nom;
    }
  }
  EXPECT_EQ(GetModuleHandleA(kModule.c_str()), module_);
  // A name with a directory is compared as a whole path: the same file name in another directory
  // is not the loaded module.
  std::string ailleurs = "/nulle/part/module_essai.so";
  EXPECT_EQ(GetModuleHandleA(ailleurs.c_str()), nullptr);
}

TEST_F(Modules, ChaqueChargementPrendUneReferenceEtLaDerniereLiberationDecharge) {
  // A bare name finds the loaded module; a handle look-up takes no reference.
  HMODULE encore = LoadLibraryA("module_essai.dll");
  EXPECT_EQ(encore, module_);
  EXPECT_EQ(GetModuleHandleA("module_essai.so"), module_);
  // The fixture's load and the one above make two references, and the look-up adds none. This
  // release leaves one, so the module stays mapped; the next brings the count to zero and unloads
  // it.
  EXPECT_TRUE(FreeLibrary(encore));
  EXPECT_TRUE(EstEnMemoire(kModule));
  EXPECT_EQ(GetModuleHandleA("module_essai.so"), module_);

  EXPECT_TRUE(FreeLibrary(module_));
  EXPECT_FALSE(EstEnMemoire(kModule));
  EXPECT_EQ(GetModuleHandleA("module_essai.so"), nullptr);
  SetLastError(0);
  // The old handle value must be recognized as no longer valid and refused with an error, not used
  // to reach the unloaded module.
  EXPECT_FALSE(FreeLibrary(module_));
  EXPECT_EQ(GetLastError(), static_cast<DWORD>(ERROR_INVALID_HANDLE));
  EXPECT_EQ(GetProcAddress(module_, "EssaiValeur"), nullptr);
  EXPECT_EQ(GetLastError(), static_cast<DWORD>(ERROR_INVALID_HANDLE));

  // Loaded again, it is a new handle: the old one stays invalid.
  HMODULE nouveau = LoadLibraryA(kModule.c_str());
  ASSERT_NE(nouveau, nullptr);
  // Were the value reused, a stale handle kept somewhere would silently act on the new load.
  EXPECT_NE(nouveau, module_);
  // TearDown releases this handle in place of the one already freed.
  module_ = nouveau;
}

TEST_F(Modules, ExportsTrouvesParNomExactEtSeulementCeuxDuModule) {
  auto valeur = reinterpret_cast<int (*)()>(GetProcAddress(module_, "EssaiValeur"));
  ASSERT_NE(valeur, nullptr);
  EXPECT_EQ(valeur(), 42);
  auto allouer = reinterpret_cast<void* (*)()>(GetProcAddress(module_, "EssaiAllouer"));
  ASSERT_NE(allouer, nullptr);
  // The block comes from CoTaskMemAlloc inside the module, so it goes back through the matching
  // CoTaskMemFree.
  CoTaskMemFree(allouer());

  // The first three differ from a real export by case, a trailing space or being empty. The last
  // two exist in the module's dependencies, where a plain dlsym on its handle would find them, so
  // the loader must check which module a symbol belongs to.
  const char* absents[] = {"essaivaleur", "EssaiValeur ", "", "CoTaskMemAlloc", "malloc"};
  for (const char* nom : absents) {
    SetLastError(0);
    EXPECT_EQ(GetProcAddress(module_, nom), nullptr) << nom;
    EXPECT_EQ(GetLastError(), static_cast<DWORD>(ERROR_PROC_NOT_FOUND)) << nom;
  }
  // On Windows a value this small is an export ordinal, not a string. It must not be read as a
  // pointer, and is answered as a function not found.
  EXPECT_EQ(GetProcAddress(module_, reinterpret_cast<LPCSTR>(uintptr_t{1})), nullptr);
  EXPECT_EQ(GetLastError(), static_cast<DWORD>(ERROR_PROC_NOT_FOUND));
  EXPECT_EQ(GetProcAddress(module_, nullptr), nullptr);
  EXPECT_EQ(GetLastError(), static_cast<DWORD>(ERROR_INVALID_PARAMETER));
  // A null, a small number and the address of a local variable: handles have to be compared with
  // the known ones, because following such a pointer could crash.
  HMODULE inventes[] = {nullptr, reinterpret_cast<HMODULE>(uintptr_t{0x1234}),
                        reinterpret_cast<HMODULE>(&valeur)};
  for (HMODULE invente : inventes) {
    SetLastError(0);
    EXPECT_EQ(GetProcAddress(invente, "EssaiValeur"), nullptr);
    EXPECT_EQ(GetLastError(), static_cast<DWORD>(ERROR_INVALID_HANDLE));
    EXPECT_FALSE(FreeLibrary(invente));
    EXPECT_EQ(GetModuleFileNameA(invente, nullptr, 0), 0u);
  }
}

TEST_F(Modules, TrouveParUneAdresseInterieure) {
  void* fonction = GetProcAddress(module_, "EssaiValeur");
  HMODULE trouve = nullptr;
  // With FROM_ADDRESS the name argument is not text but an address within the module sought.
  // UNCHANGED_REFCOUNT leaves the count at one, the fixture's.
  ASSERT_TRUE(GetModuleHandleExA(
      GET_MODULE_HANDLE_EX_FLAG_FROM_ADDRESS | GET_MODULE_HANDLE_EX_FLAG_UNCHANGED_REFCOUNT,
      static_cast<LPCSTR>(fonction), &trouve));
  EXPECT_EQ(trouve, module_);

  // Without UNCHANGED_REFCOUNT the look-up holds a reference of its own.
  ASSERT_TRUE(GetModuleHandleExA(GET_MODULE_HANDLE_EX_FLAG_FROM_ADDRESS,
                                 static_cast<LPCSTR>(fonction), &trouve));
  // The fixture's reference goes while the one taken by address remains, so the module stays
  // mapped. TearDown then releases that last one through the same handle value.
  EXPECT_TRUE(FreeLibrary(module_));
  EXPECT_TRUE(EstEnMemoire(kModule));

  ASSERT_TRUE(GetModuleHandleExA(
      GET_MODULE_HANDLE_EX_FLAG_FROM_ADDRESS | GET_MODULE_HANDLE_EX_FLAG_UNCHANGED_REFCOUNT,
      reinterpret_cast<LPCSTR>(&FonctionDuProgramme), &trouve));
  // A null name stands for the program itself, which is where the address of FonctionDuProgramme
  // must lead.
  EXPECT_EQ(trouve, GetModuleHandleA(nullptr));
  ASSERT_TRUE(GetModuleHandleExA(
      GET_MODULE_HANDLE_EX_FLAG_FROM_ADDRESS | GET_MODULE_HANDLE_EX_FLAG_UNCHANGED_REFCOUNT,
      reinterpret_cast<LPCSTR>(&GetLastError), &trouve));
  // GetLastError belongs to the platform library, so its address leads there. The search by
  // substring also accepts a version suffix after ".so".
  EXPECT_NE(Chemin(trouve).find("/libplateforme.so"), std::string::npos) << Chemin(trouve);
  EXPECT_EQ(trouve, GetModuleHandleExA(0, "libplateforme.so.0", &trouve) ? trouve : nullptr);
}

TEST_F(Modules, MauvaisDrapeauxEtAdressesInconnuesRefuses) {
  int pile = 0;
  // PIN and UNCHANGED_REFCOUNT contradict each other, 0x8 is none of the three known flags, and an
  // address look-up needs an address. A stack address is valid memory that belongs to no module,
  // hence a different error.
  struct Cas {
    DWORD drapeaux;
    const void* nom;
    DWORD erreur;
  } cas[] = {
      {GET_MODULE_HANDLE_EX_FLAG_PIN | GET_MODULE_HANDLE_EX_FLAG_UNCHANGED_REFCOUNT, nullptr,
       ERROR_INVALID_PARAMETER},
      {0x8, nullptr, ERROR_INVALID_PARAMETER},
      {GET_MODULE_HANDLE_EX_FLAG_FROM_ADDRESS, nullptr, ERROR_INVALID_PARAMETER},
      {GET_MODULE_HANDLE_EX_FLAG_FROM_ADDRESS, &pile, ERROR_MOD_NOT_FOUND},
      {0, "absent.dll", ERROR_MOD_NOT_FOUND},
  };
  for (const auto& c : cas) {
    // Starts as a valid handle so that the null check below proves the failed call cleared it.
    HMODULE trouve = module_;
    SetLastError(0);
    EXPECT_FALSE(GetModuleHandleExA(c.drapeaux, static_cast<LPCSTR>(c.nom), &trouve));
    EXPECT_EQ(trouve, nullptr);
    EXPECT_EQ(GetLastError(), c.erreur) << c.drapeaux;
  }
  EXPECT_FALSE(GetModuleHandleExA(0, nullptr, nullptr));
  EXPECT_EQ(GetLastError(), static_cast<DWORD>(ERROR_INVALID_PARAMETER));
}

TEST(ModulesEpingles, UnModuleEpingleResteCharge) {
  // A copy of its own, since it stays in the process for good.
  essai::RepertoireTemporaire temp;
  std::string copie = temp / "epingle_essai.so";
  std::filesystem::copy_file(kModule, copie);
  HMODULE module = LoadLibraryA(copie.c_str());
  ASSERT_NE(module, nullptr);
  HMODULE epingle = nullptr;
  // The look-up by name pins the module already loaded and returns the same handle.
  ASSERT_TRUE(GetModuleHandleExA(GET_MODULE_HANDLE_EX_FLAG_PIN, "epingle_essai.dll", &epingle));
  EXPECT_EQ(epingle, module);
  EXPECT_TRUE(FreeLibrary(module));
  // There was only one load, so this second release exceeds it. On a pinned module releases still
  // succeed but no longer unload anything.
  EXPECT_TRUE(FreeLibrary(module));
  EXPECT_TRUE(EstEnMemoire(copie));
  EXPECT_EQ(GetModuleHandleA("epingle_essai.so"), module);
}

TEST(ModulesRecherche, UnNomNuNEstJamaisChercheDansLeRepertoireCourant) {
  essai::RepertoireTemporaire temp;
  std::filesystem::copy_file(kModule, temp / "copie_essai.so");
  auto avant = std::filesystem::current_path();
  // The current directory is shared by the whole process, so both loads run and it is restored
  // before any assertion can end the test.
  std::filesystem::current_path(temp.chemin());
  SetLastError(0);
  HMODULE nu = LoadLibraryA("copie_essai.so");
  // Saved at once, because the next load may replace the last error.
  DWORD erreur = GetLastError();
  // The slash makes this a path, resolved from the current directory, unlike the bare name above.
  HMODULE relatif = LoadLibraryA("./copie_essai.so");
  std::filesystem::current_path(avant);

  EXPECT_EQ(nu, nullptr);
  EXPECT_EQ(erreur, static_cast<DWORD>(ERROR_MOD_NOT_FOUND));
  ASSERT_NE(relatif, nullptr);
  // The reported path is the full one, although the load was asked with a relative one.
  EXPECT_EQ(Chemin(relatif), temp / "copie_essai.so");
  EXPECT_TRUE(FreeLibrary(relatif));
}

TEST(ModulesRecherche, UnNomNuEstTrouveDansLeRepertoireDeLExecutable) {
  // If the module were already loaded, the bare name would find it in memory and the search on
  // disk would not be tested.
  ASSERT_FALSE(EstEnMemoire(kModule));
  HMODULE module = LoadLibraryA("module_essai");
  ASSERT_NE(module, nullptr) << GetLastError();
  EXPECT_EQ(Chemin(module), kModule);
  EXPECT_TRUE(FreeLibrary(module));
  EXPECT_FALSE(EstEnMemoire(kModule));
}

TEST(ModulesChargement, LesEchecsDisentPourquoi) {
  essai::RepertoireTemporaire temp;
  std::ofstream(temp / "texte.so") << "pas un module\n";
  std::filesystem::create_directory(temp / "dossier.so");
  // A file that is absent and one that exists but cannot be loaded give different errors; a
  // directory falls in the second group, even with a name ending in .so.
  struct Cas {
    std::string chemin;
    DWORD erreur;
  } cas[] = {
      {temp / "absent.so", ERROR_MOD_NOT_FOUND},   {temp / "texte.so", ERROR_BAD_FORMAT},
      {temp / "dossier.so", ERROR_BAD_FORMAT},     {"", ERROR_MOD_NOT_FOUND},
      {"absent_partout.dll", ERROR_MOD_NOT_FOUND},
  };
  for (const auto& c : cas) {
    SetLastError(0);
    EXPECT_EQ(LoadLibraryA(c.chemin.c_str()), nullptr) << c.chemin;
    EXPECT_EQ(GetLastError(), c.erreur) << c.chemin;
    char raison[512];
    // Each failure must also leave a readable reason, not just a code.
    EXPECT_GT(RaisonDernierChargementA(raison, sizeof raison), 0u) << c.chemin;
  }
  EXPECT_EQ(LoadLibraryA(nullptr), nullptr);
  EXPECT_EQ(GetLastError(), static_cast<DWORD>(ERROR_INVALID_PARAMETER));
}

TEST(ModulesChemin, LaCopieSuitLesReglesDuTamponDocumentees) {
  // On Linux this link names the running executable, which gives the expected path without using
  // the function under test.
  std::string attendu = std::filesystem::read_symlink("/proc/self/exe").string();
  const DWORD n = static_cast<DWORD>(attendu.size());
  // A size of n + 1 just holds the path and its terminator. At n, only n - 1 characters fit before
  // the terminator, and the result is the size itself: for 2, one character is copied and 2
  // returned.
  struct Cas {
    DWORD taille;
    DWORD resultat;
    std::string texte;
    DWORD erreur;
  } cas[] = {
      {n + 10, n, attendu, ERROR_SUCCESS},
      {n + 1, n, attendu, ERROR_SUCCESS},
      {n, n, attendu.substr(0, n - 1), ERROR_INSUFFICIENT_BUFFER},
      {2, 2, attendu.substr(0, 1), ERROR_INSUFFICIENT_BUFFER},
      {1, 1, "", ERROR_INSUFFICIENT_BUFFER},
  };
  for (const auto& c : cas) {
    // The extra byte lies just past the size announced to the function, so it must still hold '#'
    // after the call.
    std::vector<char> tampon(c.taille + 1, '#');
    SetLastError(0xDEAD);
    EXPECT_EQ(GetModuleFileNameA(nullptr, tampon.data(), c.taille), c.resultat) << c.taille;
    EXPECT_STREQ(tampon.data(), c.texte.c_str()) << c.taille;
    EXPECT_EQ(tampon[c.taille], '#') << "written past the buffer, size " << c.taille;
    if (c.erreur != ERROR_SUCCESS) {
      EXPECT_EQ(GetLastError(), c.erreur);
    }
  }
  char octet = '#';
  // With a size of 0 there is no room even for a terminator, so the single byte must stay
  // untouched; the null buffer below is accepted for the same reason.
  EXPECT_EQ(GetModuleFileNameA(nullptr, &octet, 0), 0u);
  EXPECT_EQ(octet, '#');
  EXPECT_EQ(GetModuleFileNameA(GetModuleHandleA(nullptr), nullptr, 0), 0u);
  EXPECT_EQ(Chemin(GetModuleHandleA(nullptr)), attendu);
}

TEST(ModulesConcurrence, ChargementsEtLiberationsDeNombreuxFilsSEquilibrent) {
  std::atomic<int> echecs{0};
  std::vector<std::thread> fils;
  for (int f = 0; f < 8; ++f) {
    fils.emplace_back([&] {
      for (int i = 0; i < 100; ++i) {
        // Odd turns load by bare name and even ones by full path. If all threads have released the
        // module at that moment, the bare name must find it on disk again.
        HMODULE m = LoadLibraryA(i % 2 ? "module_essai.dll" : kModule.c_str());
        HMODULE h = nullptr;
        // The look-up by name has to succeed because this thread still holds its own reference. It
        // adds none, so the one FreeLibrary balances the one load.
        if (m == nullptr || GetProcAddress(m, "EssaiValeur") == nullptr ||
            !GetModuleHandleExA(GET_MODULE_HANDLE_EX_FLAG_UNCHANGED_REFCOUNT, "module_essai", &h) ||
            !FreeLibrary(m)) {
          // Failures are counted in an atomic and checked once, after all the threads are joined.
          ++echecs;
        }
      }
    });
  }
  for (auto& f : fils) f.join();
  EXPECT_EQ(echecs.load(), 0);
  // The 800 loads and releases must cancel out: one reference too many would keep the module here.
  EXPECT_EQ(GetModuleHandleA("module_essai.so"), nullptr);
  EXPECT_FALSE(EstEnMemoire(kModule));
}

}  // namespace
