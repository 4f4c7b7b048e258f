// The Reg* calls: results, error codes and buffers, on the SQLite file and
// on the in-memory store alike (both must answer the same).
#include <gtest/gtest.h>

#include <memory>
#include <new>
#include <ostream>
#include <string>
#include <vector>

#include "chaque_appel.h"
#include "plateforme/registre.h"
#include "plateforme/registre_magasin.h"
#include "support/RepertoireTemporaire.h"

namespace {

using plateforme::CreerMagasinMemoire;
using plateforme::MagasinInstalle;

// The store under the calls of one run of the suite.
enum class Magasin { Sqlite, Memoire };

// gtest finds this by argument-dependent lookup, so it has to stay in the namespace of Magasin.
// Its text also ends up in the test names built at the end of the file, where only letters, digits
// and underscores are allowed.
void PrintTo(Magasin magasin, std::ostream* os) {
  *os << (magasin == Magasin::Sqlite ? "Sqlite" : "Memoire");
}

// Runs `corps` as one batch of kind `lot` (ExecuterLotRegistre).
template <typename Corps>
LONG EnUnLot(DWORD lot, Corps corps) {
  // A lambda without captures converts to the plain function pointer the C entry takes, so the
  // body travels through the void pointer and is cast back to its exact type. `corps` is a
  // parameter of this function and lives until the call returns.
  return ExecuterLotRegistre(
      lot, [](LPVOID c) -> LONG { return (*static_cast<Corps*>(c))(); }, &corps);
}

// A registry of the test's own: a temporary SQLite file, or a memory store.
class AppelsRegistre : public ::testing::TestWithParam<Magasin> {
 protected:
  void SetUp() override {
    // For Sqlite nothing is installed and installe_ stays null; the calls then go to the registry
    // set up by registre_.
    if (GetParam() == Magasin::Memoire) {
      installe_ = std::make_unique<MagasinInstalle>(CreerMagasinMemoire());
    }
  }
  void TearDown() override {
    // gtest calls TearDown before it destroys the fixture, so these handles are closed while the
    // store they belong to is still there. A test must not itself close a handle it has put in
    // this list.
    for (HKEY cle : ouvertes_) RegCloseKey(cle);
  }

  // Creates `chemin` under HKCR with every right; closed at the end.
  HKEY Creer(const char* chemin, REGSAM acces = KEY_ALL_ACCESS) {
    HKEY cle = nullptr;
    // EXPECT and not ASSERT, because gtest's ASSERT macros return without a value and cannot be
    // used in a function that returns a handle.
    EXPECT_EQ(
        RegCreateKeyExA(HKEY_CLASSES_ROOT, chemin, 0, nullptr, 0, acces, nullptr, &cle, nullptr),
        ERROR_SUCCESS)
        << chemin;
    ouvertes_.push_back(cle);
    return cle;
  }
  LONG Ouvrir(HKEY parent, const char* chemin, REGSAM acces, HKEY* cle) {
    LONG code = RegOpenKeyExA(parent, chemin, 0, acces, cle);
    // Only a successful open is recorded, so tests may expect a failure here without leaving a
    // stale handle to close.
    if (code == ERROR_SUCCESS) ouvertes_.push_back(*cle);
    return code;
  }
  static LONG EcrireTexte(HKEY cle, const char* nom, const std::string& texte) {
    // The terminator is stored as part of the data: "abc" is written as 4 bytes. The sizes and
    // strings expected by the tests count it.
    return RegSetValueExA(cle, nom, 0, REG_SZ, reinterpret_cast<const BYTE*>(texte.c_str()),
                          static_cast<DWORD>(texte.size() + 1));
  }
  // The data of value `nom`, or "" after a failure reported in *code.
  static std::string Lire(HKEY cle, const char* nom, LONG* code = nullptr, DWORD* type = nullptr) {
    char tampon[512];
    DWORD taille = sizeof tampon;
    LONG c = RegQueryValueExA(cle, nom, nullptr, type, reinterpret_cast<BYTE*>(tampon), &taille);
    if (code) *code = c;
    // The string is built from the returned size, not up to the first NUL, so binary data survives
    // and a text keeps its terminator: "x" comes back as 2 bytes. An empty value and a failure
    // both give "", and only *code tells them apart. Data over 512 bytes counts as a failure.
    return c == ERROR_SUCCESS ? std::string(tampon, taille) : std::string();
  }
  static std::vector<std::string> SousCles(HKEY cle) {
    std::vector<std::string> noms;
    for (DWORD i = 0;; ++i) {
      char nom[256];
      // The size is both input and output: each call replaces the room available with the length
      // of the name, so it is set again on every pass.
      DWORD taille = sizeof nom;
      LONG code = RegEnumKeyExA(cle, i, nom, &taille, nullptr, nullptr, nullptr, nullptr);
      // Any failure ends the loop, so an unexpected code cannot make it run forever; the check
      // inside then reports every code but the normal end of the list.
      if (code != ERROR_SUCCESS) {
        EXPECT_EQ(code, ERROR_NO_MORE_ITEMS);
        break;
      }
      noms.emplace_back(nom, taille);
    }
    return noms;
  }

  // Members are destroyed in reverse order of declaration: installe_ goes before registre_, so the
  // memory store is taken out while the temporary registry still exists.
  essai::RegistreTemporaire registre_;
  std::unique_ptr<MagasinInstalle> installe_;
  std::vector<HKEY> ouvertes_;
};

TEST_P(AppelsRegistre, CreerFaitChaqueNiveauEtDitSiLaCleExistait) {
  HKEY cle = nullptr;
  DWORD disposition = 0;
  ASSERT_EQ(RegCreateKeyExA(HKEY_CLASSES_ROOT, "A\\B\\C", 0, nullptr, 0, KEY_ALL_ACCESS, nullptr,
                            &cle, &disposition),
            ERROR_SUCCESS);
  // Recorded at once, because the next call reuses `cle` and would otherwise lose the first
  // handle.
  ouvertes_.push_back(cle);
  EXPECT_EQ(disposition, REG_CREATED_NEW_KEY);
  ASSERT_EQ(RegCreateKeyExA(HKEY_CLASSES_ROOT, "a\\b\\c", 0, nullptr, 0, KEY_ALL_ACCESS, nullptr,
                            &cle, &disposition),
            ERROR_SUCCESS);
  ouvertes_.push_back(cle);
  EXPECT_EQ(disposition, REG_OPENED_EXISTING_KEY);
  // The case of the first creation stays.
  HKEY a;
  ASSERT_EQ(Ouvrir(HKEY_CLASSES_ROOT, "a", KEY_READ, &a), ERROR_SUCCESS);
  EXPECT_EQ(SousCles(a), std::vector<std::string>{"B"});
  // An empty subkey gives a new handle to the same key.
  HKEY meme;
  ASSERT_EQ(RegCreateKeyExA(a, "", 0, nullptr, 0, KEY_ALL_ACCESS, nullptr, &meme, &disposition),
            ERROR_SUCCESS);
  ouvertes_.push_back(meme);
  // Compare with opening "" on HKEY_CLASSES_ROOT in the next test, which gives back the same
  // handle. Here the two handles differ and each is closed on its own.
  EXPECT_NE(meme, a);
  EXPECT_EQ(disposition, REG_OPENED_EXISTING_KEY);
  EXPECT_EQ(SousCles(meme), std::vector<std::string>{"B"});
}

TEST_P(AppelsRegistre, OuvrirNeCreeJamais) {
  // Starts from a value that is not null, so the null found after the failed open proves that the
  // call cleared it.
  HKEY cle = reinterpret_cast<HKEY>(1);
  EXPECT_EQ(RegOpenKeyExA(HKEY_CLASSES_ROOT, "Absente\\X", 0, KEY_READ, &cle),
            ERROR_FILE_NOT_FOUND);
  EXPECT_EQ(cle, nullptr);
  // Not even the first level, "Absente", may be left behind by the failed open.
  EXPECT_TRUE(SousCles(HKEY_CLASSES_ROOT).empty());
  ASSERT_EQ(RegOpenKeyExA(HKEY_CLASSES_ROOT, "", 0, KEY_READ, &cle), ERROR_SUCCESS);
  EXPECT_EQ(cle, HKEY_CLASSES_ROOT);
  // Closing the predefined root succeeds but has no effect: the enumeration on the next line still
  // works through it.
  EXPECT_EQ(RegCloseKey(HKEY_CLASSES_ROOT), ERROR_SUCCESS);
  EXPECT_TRUE(SousCles(HKEY_CLASSES_ROOT).empty());
}

TEST_P(AppelsRegistre, ValeursGardeesOctetPourOctet) {
  HKEY cle = Creer("CLSID\\{X}");
  // The length is given because the data starts with a NUL byte; built from the literal alone, the
  // string would be empty.
  const std::string binaire("\x00\x01\xE9\xFF", 4);
  ASSERT_EQ(
      RegSetValueExA(cle, "Bin", 0, REG_BINARY, reinterpret_cast<const BYTE*>(binaire.data()), 4),
      ERROR_SUCCESS);
  // The literal is split because a hex escape takes every hex digit that follows: in one piece,
  // the "fa" of "faut" would be read as part of \xE9. The null name writes the default value,
  // which is read back below under the name "".
  ASSERT_EQ(EcrireTexte(cle, nullptr,
                        "d\xE9"
                        "faut"),
            ERROR_SUCCESS);
  // Null data is accepted with size 0; with a size of 3 it is an invalid parameter, as
  // NomsEtArgumentsInvalides checks.
  ASSERT_EQ(RegSetValueExA(cle, "Vide", 0, REG_NONE, nullptr, 0), ERROR_SUCCESS);
  DWORD type = 0;
  LONG code;
  EXPECT_EQ(Lire(cle, "bin", &code, &type), binaire);
  EXPECT_EQ(type, REG_BINARY);
  EXPECT_EQ(Lire(cle, "", &code, &type), std::string("d\xE9"
                                                     "faut\0",
                                                     7));
  EXPECT_EQ(type, REG_SZ);
  EXPECT_EQ(Lire(cle, "Vide", &code, &type), "");
  EXPECT_EQ(code, ERROR_SUCCESS);
  // Rewriting replaces type and data.
  ASSERT_EQ(EcrireTexte(cle, "BIN", "x"), ERROR_SUCCESS);
  EXPECT_EQ(Lire(cle, "Bin", &code, &type), std::string("x\0", 2));
  EXPECT_EQ(type, REG_SZ);
  Lire(cle, "Autre", &code);
  EXPECT_EQ(code, ERROR_FILE_NOT_FOUND);
}

TEST_P(AppelsRegistre, LectureDansUnTamponTropPetit) {
  HKEY cle = Creer("K");
  ASSERT_EQ(EcrireTexte(cle, "", "abc"), ERROR_SUCCESS);
  BYTE tampon[8] = {'z', 'z', 'z', 'z', 'z', 'z', 'z', 'z'};
  DWORD taille = 2;
  // The value takes 4 bytes with its terminator and the buffer offers 2: the call fails, but it
  // still reports the size needed.
  EXPECT_EQ(RegQueryValueExA(cle, nullptr, nullptr, nullptr, tampon, &taille), ERROR_MORE_DATA);
  EXPECT_EQ(taille, 4u);
  taille = 0;
  DWORD type = 0;
  // With no buffer the call is a question about the size, so it succeeds even though `taille` is
  // 0. A buffer without a size, as in the last call, is refused.
  EXPECT_EQ(RegQueryValueExA(cle, "", nullptr, &type, nullptr, &taille), ERROR_SUCCESS);
  EXPECT_EQ(taille, 4u);
  EXPECT_EQ(type, REG_SZ);
  EXPECT_EQ(RegQueryValueExA(cle, "", nullptr, &type, tampon, nullptr), ERROR_INVALID_PARAMETER);
}

TEST_P(AppelsRegistre, EnumerationParNomSansCasseEtTailles) {
  HKEY cle = Creer("P");
  for (const char* nom : {"b", "C", "A", "\xE9t\xE9"}) Creer((std::string("P\\") + nom).c_str());
  // The keys are made in the order b, C, A, \xE9t\xE9 and must come back sorted without regard to
  // case. A plain byte order would put "C" before "b".
  EXPECT_EQ(SousCles(cle), (std::vector<std::string>{"A", "b", "C", "\xE9t\xE9"}));
  char nom[8];
  DWORD taille = 1;  // "A" needs 2 with its terminator
  memset(nom, 'z', sizeof nom);
  EXPECT_EQ(RegEnumKeyExA(cle, 0, nom, &taille, nullptr, nullptr, nullptr, nullptr),
            ERROR_MORE_DATA);
  EXPECT_EQ(nom[0], 'z');
  // The size passed in counts the terminator, the size passed out does not: 2 goes in and 1 comes
  // back for "A".
  taille = 2;
  EXPECT_EQ(RegEnumKeyExA(cle, 0, nom, &taille, nullptr, nullptr, nullptr, nullptr), ERROR_SUCCESS);
  EXPECT_EQ(taille, 1u);
  EXPECT_STREQ(nom, "A");

  ASSERT_EQ(EcrireTexte(cle, "zeta", "1"), ERROR_SUCCESS);
  ASSERT_EQ(EcrireTexte(cle, "Alpha", "22"), ERROR_SUCCESS);
  ASSERT_EQ(EcrireTexte(cle, "", "333"), ERROR_SUCCESS);
  std::vector<std::string> noms;
  for (DWORD i = 0;; ++i) {
    char n[16];
    DWORD tn = sizeof n, td = 16, type = 0;
    BYTE d[16];
    LONG code = RegEnumValueA(cle, i, n, &tn, nullptr, &type, d, &td);
    if (code == ERROR_NO_MORE_ITEMS) break;
    ASSERT_EQ(code, ERROR_SUCCESS);
    EXPECT_EQ(tn, strlen(n));
    EXPECT_EQ(type, REG_SZ);
    // `td` counts the terminator of the text, so one is taken off: "22" is stored as 3 bytes and
    // gives "Alpha=22".
    noms.push_back(std::string(n) + "=" + std::string(reinterpret_cast<char*>(d), td - 1));
  }
  // The default value has an empty name and so sorts first, although it was written last.
  EXPECT_EQ(noms, (std::vector<std::string>{"=333", "Alpha=22", "zeta=1"}));
  char n[16];
  DWORD tn = 5, td = 2;  // "Alpha" needs 6; its data 3
  BYTE d[4];
  EXPECT_EQ(RegEnumValueA(cle, 1, n, &tn, nullptr, nullptr, d, &td), ERROR_MORE_DATA);
  // Only the name size is set again. The second call can fail on the data only if the first left
  // `td` at 2; had it raised it to 3, the data would fit.
  tn = 6;
  EXPECT_EQ(RegEnumValueA(cle, 1, n, &tn, nullptr, nullptr, d, &td), ERROR_MORE_DATA);
  EXPECT_EQ(td, 3u);
}

TEST_P(AppelsRegistre, DroitsDAcces) {
  Creer("Droits");
  struct Cas {
    REGSAM acces;
    LONG ecrire, lire, enumerer;
  } cas[] = {
      {KEY_READ, ERROR_ACCESS_DENIED, ERROR_FILE_NOT_FOUND, ERROR_NO_MORE_ITEMS},
      {KEY_SET_VALUE, ERROR_SUCCESS, ERROR_ACCESS_DENIED, ERROR_ACCESS_DENIED},
      {KEY_QUERY_VALUE, ERROR_ACCESS_DENIED, ERROR_FILE_NOT_FOUND, ERROR_ACCESS_DENIED},
      {KEY_ENUMERATE_SUB_KEYS, ERROR_ACCESS_DENIED, ERROR_ACCESS_DENIED, ERROR_NO_MORE_ITEMS},
  };
  // The key has no value and no subkey, so in this table ERROR_FILE_NOT_FOUND and
  // ERROR_NO_MORE_ITEMS mean that the right was granted and nothing was there. ERROR_ACCESS_DENIED
  // means that the right was missing.
  for (const Cas& c : cas) {
    SCOPED_TRACE(c.acces);
    HKEY cle;
    ASSERT_EQ(Ouvrir(HKEY_CLASSES_ROOT, "Droits", c.acces, &cle), ERROR_SUCCESS);
    EXPECT_EQ(EcrireTexte(cle, "v", "x"), c.ecrire);
    // Deleting needs the same right as writing. It also removes what the KEY_SET_VALUE case has
    // just written, so the later cases still find no value.
    EXPECT_EQ(RegDeleteValueA(cle, "v"), c.ecrire);
    LONG code;
    Lire(cle, "v", &code);
    EXPECT_EQ(code, c.lire);
    char nom[8];
    DWORD taille = sizeof nom;
    EXPECT_EQ(RegEnumKeyExA(cle, 0, nom, &taille, nullptr, nullptr, nullptr, nullptr), c.enumerer);
  }
}

TEST_P(AppelsRegistre, Suppressions) {
  HKEY p = Creer("P\\Enfant");
  Creer("P\\Enfant\\Petit");
  // The key still has the child Petit, and RegDeleteKeyA does not delete a key with subkeys;
  // SupprimerArbreRegistreA does.
  EXPECT_EQ(RegDeleteKeyA(HKEY_CLASSES_ROOT, "P\\Enfant"), ERROR_ACCESS_DENIED);
  EXPECT_EQ(RegDeleteKeyA(HKEY_CLASSES_ROOT, "P\\Absente"), ERROR_FILE_NOT_FOUND);
  EXPECT_EQ(RegDeleteKeyA(HKEY_CLASSES_ROOT, "Q\\Absente"), ERROR_FILE_NOT_FOUND);
  EXPECT_EQ(RegDeleteKeyA(HKEY_CLASSES_ROOT, ""), ERROR_ACCESS_DENIED);
  EXPECT_EQ(RegDeleteKeyA(HKEY_CLASSES_ROOT, nullptr), ERROR_INVALID_PARAMETER);
  // The handle on the parent serves as well as a path from the root, and the case of the name does
  // not matter.
  EXPECT_EQ(RegDeleteKeyA(p, "PETIT"), ERROR_SUCCESS);
  EXPECT_EQ(RegDeleteKeyA(p, "Petit"), ERROR_FILE_NOT_FOUND);
  ASSERT_EQ(EcrireTexte(p, "v", "x"), ERROR_SUCCESS);
  EXPECT_EQ(RegDeleteValueA(p, "V"), ERROR_SUCCESS);
  EXPECT_EQ(RegDeleteValueA(p, "v"), ERROR_FILE_NOT_FOUND);
}

// A subtree goes whole, values and all, whatever the case of its name and
// from whichever handle; its siblings and parents stay. What is no subtree
// is refused, a missing one is not found.
TEST_P(AppelsRegistre, SupprimerArbreOteLaBrancheEtRienDAutre) {
  for (const char* chemin : {"A\\B\\C", "A\\B\\E", "A\\D", "AB", "Z"}) {
    ASSERT_EQ(EcrireTexte(Creer(chemin), "v", chemin), ERROR_SUCCESS);
  }
  // Takes A\B with its children C and E. A\D beside it, and AB and Z beside A, must remain, which
  // the two enumerations below check.
  EXPECT_EQ(SupprimerArbreRegistreA(HKEY_CLASSES_ROOT, "a\\b"), ERROR_SUCCESS);
  HKEY a = nullptr;
  ASSERT_EQ(Ouvrir(HKEY_CLASSES_ROOT, "A", KEY_ALL_ACCESS, &a), ERROR_SUCCESS);
  EXPECT_EQ(SousCles(a), std::vector<std::string>{"D"});
  EXPECT_EQ(SousCles(HKEY_CLASSES_ROOT), (std::vector<std::string>{"A", "AB", "Z"}));
  EXPECT_EQ(SupprimerArbreRegistreA(a, "D"), ERROR_SUCCESS);
  EXPECT_EQ(SousCles(a), std::vector<std::string>{});
  struct Cas {
    HKEY cle;
    const char* sous_cle;
    LONG code;
  } cas[] = {
      {HKEY_CLASSES_ROOT, "Absente", ERROR_FILE_NOT_FOUND},
      {HKEY_CLASSES_ROOT, "A\\B", ERROR_FILE_NOT_FOUND},
      {HKEY_CLASSES_ROOT, "", ERROR_INVALID_PARAMETER},
      {HKEY_CLASSES_ROOT, nullptr, ERROR_INVALID_PARAMETER},
      {a, "", ERROR_INVALID_PARAMETER},
      {HKEY_CLASSES_ROOT, "\\Z", ERROR_BAD_PATHNAME},
      {reinterpret_cast<HKEY>(static_cast<intptr_t>(0x12345678)), "Z", ERROR_INVALID_HANDLE},
  };
  for (const Cas& c : cas) {
    SCOPED_TRACE(c.sous_cle ? c.sous_cle : "NULL");
    EXPECT_EQ(SupprimerArbreRegistreA(c.cle, c.sous_cle), c.code);
  }
  EXPECT_EQ(SousCles(HKEY_CLASSES_ROOT), (std::vector<std::string>{"A", "AB", "Z"}));
  // As deep as a key may lie, without a frame per level.
  std::string profond = "P";
  // "P" and 511 more levels make 512, the deepest path that NomsEtArgumentsInvalides finds
  // accepted.
  for (int i = 1; i < 512; ++i) profond += "\\p";
  Creer(profond.c_str());
  EXPECT_EQ(SupprimerArbreRegistreA(HKEY_CLASSES_ROOT, "P"), ERROR_SUCCESS);
  EXPECT_EQ(SousCles(HKEY_CLASSES_ROOT), (std::vector<std::string>{"A", "AB", "Z"}));
}

// A read batch reads and writes nothing, whatever it calls: a write, a
// deletion, a write batch inside it are refused; a read batch inside joins.
TEST_P(AppelsRegistre, LotDeLectureNEcritRien) {
  ASSERT_EQ(EcrireTexte(Creer("A"), "v", "1"), ERROR_SUCCESS);
  HKEY a = nullptr;
  LONG code = EnUnLot(LOT_REGISTRE_LECTURE, [&]() -> LONG {
    // Opening with every right succeeds inside the read batch, so the refusals below come from the
    // batch and not from the rights of the handle.
    EXPECT_EQ(Ouvrir(HKEY_CLASSES_ROOT, "A", KEY_ALL_ACCESS, &a), ERROR_SUCCESS);
    EXPECT_EQ(Lire(a, "v"), std::string("1\0", 2));
    EXPECT_EQ(EcrireTexte(a, "v", "2"), ERROR_ACCESS_DENIED);
    HKEY b = nullptr;
    EXPECT_EQ(RegCreateKeyExA(HKEY_CLASSES_ROOT, "B", 0, nullptr, 0, KEY_ALL_ACCESS, nullptr, &b,
                              nullptr),
              ERROR_ACCESS_DENIED);
    EXPECT_EQ(RegDeleteValueA(a, "v"), ERROR_ACCESS_DENIED);
    EXPECT_EQ(RegDeleteKeyA(HKEY_CLASSES_ROOT, "A"), ERROR_ACCESS_DENIED);
    EXPECT_EQ(SupprimerArbreRegistreA(HKEY_CLASSES_ROOT, "A"), ERROR_ACCESS_DENIED);
    EXPECT_EQ(EnUnLot(LOT_REGISTRE_ECRITURE, [] { return ERROR_SUCCESS; }), ERROR_ACCESS_DENIED);
    EXPECT_EQ(EnUnLot(LOT_REGISTRE_LECTURE, [&] { return Lire(a, "v").empty() ? 1L : 0L; }),
              ERROR_SUCCESS);
    // A code that none of the calls above gives, so finding it outside the batch proves that it is
    // the one returned here.
    return ERROR_WRITE_FAULT;
  });
  EXPECT_EQ(code, ERROR_WRITE_FAULT) << "the body's own result";
  // The handle was opened inside the batch and still works after it, even though the body returned
  // a failure.
  EXPECT_EQ(Lire(a, "v"), std::string("1\0", 2));
  EXPECT_EQ(SousCles(HKEY_CLASSES_ROOT), std::vector<std::string>{"A"});
}

// A write batch holds or drops its changes together; a batch inside it
// that fails drops its own only.
TEST_P(AppelsRegistre, LotDEcritureEtLotsImbriques) {
  LONG code = EnUnLot(LOT_REGISTRE_ECRITURE, [&]() -> LONG {
    Creer("L\\Un");
    EXPECT_EQ(EnUnLot(LOT_REGISTRE_ECRITURE,
                      [&]() -> LONG {
                        Creer("L\\Deux");
                        return ERROR_DISK_FULL;
                      }),
              ERROR_DISK_FULL);
    EXPECT_EQ(EnUnLot(LOT_REGISTRE_ECRITURE,
                      [&]() -> LONG {
                        Creer("L\\Trois");
                        return ERROR_SUCCESS;
                      }),
              ERROR_SUCCESS);
    // A deletion of a subtree inside is one more batch inside.
    EXPECT_EQ(SupprimerArbreRegistreA(HKEY_CLASSES_ROOT, "Absente"), ERROR_FILE_NOT_FOUND);
    return ERROR_SUCCESS;
  });
  EXPECT_EQ(code, ERROR_SUCCESS);
  HKEY l = nullptr;
  ASSERT_EQ(Ouvrir(HKEY_CLASSES_ROOT, "L", KEY_READ, &l), ERROR_SUCCESS);
  // Un belongs to the outer batch and Trois to an inner one that succeeded. Deux went with its
  // failed inner batch, whose error code did not stop the outer one.
  EXPECT_EQ(SousCles(l), (std::vector<std::string>{"Trois", "Un"}));
  code = EnUnLot(LOT_REGISTRE_ECRITURE, [&]() -> LONG {
    Creer("M");
    EXPECT_EQ(SupprimerArbreRegistreA(HKEY_CLASSES_ROOT, "L"), ERROR_SUCCESS);
    return ERROR_WRITE_FAULT;
  });
  EXPECT_EQ(code, ERROR_WRITE_FAULT);
  EXPECT_EQ(SousCles(HKEY_CLASSES_ROOT), std::vector<std::string>{"L"});
  // `l` was opened before the batch that deleted L. Once the deletion is undone it reads the key
  // again, rather than staying marked as deleted.
  EXPECT_EQ(SousCles(l), (std::vector<std::string>{"Trois", "Un"}));
  EXPECT_EQ(EnUnLot(2, [] { return ERROR_SUCCESS; }), ERROR_INVALID_PARAMETER);
  EXPECT_EQ(ExecuterLotRegistre(LOT_REGISTRE_LECTURE, nullptr, nullptr), ERROR_INVALID_PARAMETER);
}

// Short of memory, a batch is undone and says so by its code: no
// exception leaves the C entry, whose callers may be C.
TEST_P(AppelsRegistre, LotSansMemoireDefaitEtRenduParUnCode) {
  const LONG code = EnUnLot(LOT_REGISTRE_ECRITURE, [&]() -> LONG {
    Creer("Perdue");
    throw std::bad_alloc();
  });
  EXPECT_EQ(code, ERROR_NOT_ENOUGH_MEMORY);
  EXPECT_TRUE(SousCles(HKEY_CLASSES_ROOT).empty());
}

TEST_P(AppelsRegistre, CleSupprimeeRefuseToutSaufFermer) {
  HKEY cle = Creer("Morte");
  ASSERT_EQ(RegDeleteKeyA(HKEY_CLASSES_ROOT, "Morte"), ERROR_SUCCESS);
  // A new key of the same name is another key.
  HKEY nouvelle = Creer("Morte");
  // The new key gets a value of its own so that the last line can show that no call on the old
  // handle reached it.
  ASSERT_EQ(EcrireTexte(nouvelle, "", "neuve"), ERROR_SUCCESS);

  // ToutDonne leaves `fermer` empty, so VerifierAppels does not close `cle`; TearDown does.
  essai::AppelsAttendus attendus = essai::ToutDonne(ERROR_KEY_DELETED);
  attendus.a_creer = "Enfant";
  // Empty names designate the key itself and its default value, so no missing subkey or value can
  // explain the error: it has to come from the deleted key.
  attendus.a_ouvrir = attendus.a_supprimer = attendus.valeur = "";
  essai::VerifierAppels(cle, attendus);
  EXPECT_EQ(Lire(nouvelle, ""), std::string("neuve\0", 6));
}

TEST_P(AppelsRegistre, PoigneesInconnuesOuFermees) {
  HKEY cle = nullptr;
  // Made without Creer, which would record the handle and have TearDown close it a second time.
  ASSERT_EQ(RegCreateKeyExA(HKEY_CLASSES_ROOT, "F", 0, nullptr, 0, KEY_ALL_ACCESS, nullptr, &cle,
                            nullptr),
            ERROR_SUCCESS);
  ASSERT_EQ(RegCloseKey(cle), ERROR_SUCCESS);
  HKEY inconnue = reinterpret_cast<HKEY>(static_cast<intptr_t>(0x12345678));
  // The cast through int32_t extends the sign, giving 0xFFFFFFFF80000001 where pointers have 64
  // bits, the form predefined handles take. This one is HKEY_CURRENT_USER, which the registry here
  // does not know.
  HKEY hkcu = reinterpret_cast<HKEY>(static_cast<intptr_t>(static_cast<int32_t>(0x80000001)));
  essai::AppelsAttendus attendus = essai::ToutDonne(ERROR_INVALID_HANDLE);
  attendus.fermer = ERROR_INVALID_HANDLE;
  attendus.a_creer = attendus.a_supprimer = "x";
  attendus.a_ouvrir = "";
  for (HKEY h : {cle, inconnue, hkcu, static_cast<HKEY>(nullptr)}) {
    SCOPED_TRACE(reinterpret_cast<intptr_t>(h));
    essai::VerifierAppels(h, attendus);
  }
}

TEST_P(AppelsRegistre, NomsEtArgumentsInvalides) {
  const std::string long255(255, 'n'), long256(256, 'n');
  std::string profond512 = "p";
  // One level and 511 more: 512 levels in 1023 characters.
  for (int i = 1; i < 512; ++i) profond512 += "\\p";
  struct Cas {
    std::string chemin;
    LONG code;
  } cas[] = {
      {long255, ERROR_SUCCESS},
      {"a\\" + long256, ERROR_INVALID_PARAMETER},
      {"\\a", ERROR_BAD_PATHNAME},
      {"a\\\\b", ERROR_BAD_PATHNAME},
      {"fin\\", ERROR_SUCCESS},
      {profond512, ERROR_SUCCESS},
      {profond512 + "\\q", ERROR_INVALID_PARAMETER},
  };
  for (const Cas& c : cas) {
    SCOPED_TRACE(c.chemin);
    HKEY cle = nullptr;
    LONG code = RegCreateKeyExA(HKEY_CLASSES_ROOT, c.chemin.c_str(), 0, nullptr, 0, KEY_ALL_ACCESS,
                                nullptr, &cle, nullptr);
    EXPECT_EQ(code, c.code);
    if (code == ERROR_SUCCESS) RegCloseKey(cle);
    // Opening must give the same code as creating. For a refused path this shows that the name is
    // checked before any lookup, which would otherwise answer ERROR_FILE_NOT_FOUND.
    EXPECT_EQ(RegOpenKeyExA(HKEY_CLASSES_ROOT, c.chemin.c_str(), 0, KEY_READ, &cle), c.code);
    if (code == ERROR_SUCCESS) RegCloseKey(cle);
  }
  HKEY cle;
  // The depth counts from the root, whichever handle a path starts from.
  HKEY milieu = Creer(profond512.substr(0, 2 * 300 - 1).c_str());
  // A path of n levels of "p" has 2n - 1 characters, hence the substr lengths. `milieu` lies at
  // level 300: 212 more levels reach 512 and pass, while 213 make 513 and are refused.
  EXPECT_EQ(RegCreateKeyExA(milieu, profond512.substr(0, 2 * 212 - 1).c_str(), 0, nullptr, 0,
                            KEY_ALL_ACCESS, nullptr, &cle, nullptr),
            ERROR_SUCCESS);
  RegCloseKey(cle);
  EXPECT_EQ(RegCreateKeyExA(milieu, profond512.substr(0, 2 * 213 - 1).c_str(), 0, nullptr, 0,
                            KEY_ALL_ACCESS, nullptr, &cle, nullptr),
            ERROR_INVALID_PARAMETER);
  EXPECT_EQ(RegCreateKeyExA(HKEY_CLASSES_ROOT, "r", 1, nullptr, 0, KEY_ALL_ACCESS, nullptr, &cle,
                            nullptr),
            ERROR_INVALID_PARAMETER);
  EXPECT_EQ(RegCreateKeyExA(HKEY_CLASSES_ROOT, "r", 0, nullptr, 0, KEY_ALL_ACCESS, nullptr, nullptr,
                            nullptr),
            ERROR_INVALID_PARAMETER);
  EXPECT_EQ(RegOpenKeyExA(HKEY_CLASSES_ROOT, "r", 0, KEY_READ, nullptr), ERROR_INVALID_PARAMETER);
  EXPECT_EQ(RegOpenKeyExA(HKEY_CLASSES_ROOT, "Absente", 0, KEY_READ, &cle), ERROR_FILE_NOT_FOUND);
  EXPECT_EQ(RegSetValueExA(HKEY_CLASSES_ROOT, "v", 0, REG_BINARY, nullptr, 3),
            ERROR_INVALID_PARAMETER);
  // A size no store can hold is refused before a byte of the data is read.
  const BYTE octet = 0;
  for (DWORD taille : {0x80000000u, 0xFFFFFFFFu}) {
    // `octet` is a single byte, so an implementation that copied the data before checking the size
    // would read far beyond it.
    EXPECT_EQ(RegSetValueExA(HKEY_CLASSES_ROOT, "v", 0, REG_BINARY, &octet, taille),
              ERROR_INVALID_PARAMETER);
  }
  // With neither buffer nor size the call only asks whether the value exists. The answer also
  // shows that the refused writes above left no "v" behind.
  EXPECT_EQ(RegQueryValueExA(HKEY_CLASSES_ROOT, "v", nullptr, nullptr, nullptr, nullptr),
            ERROR_FILE_NOT_FOUND);
}

// A store short of memory throws from its operations: the Reg* calls
// answer ERROR_NOT_ENOUGH_MEMORY, their out-parameters left empty.
class MagasinSansMemoire : public plateforme::MagasinDefaillant {
 public:
  using MagasinDefaillant::MagasinDefaillant;
  LONG Ouvrir(plateforme::IdCle, const plateforme::CheminCle&, plateforme::IdCle*) override {
    throw std::bad_alloc();
  }
  LONG Creer(plateforme::IdCle, const plateforme::CheminCle&, plateforme::IdCle*, bool*) override {
    throw std::bad_alloc();
  }
};

TEST(AppelsSansMemoire, UnCodeJamaisUneException) {
  // Wraps a working memory store, so the failures come from the two overridden operations. The
  // store stays installed until the end of the test.
  MagasinInstalle installe(std::make_shared<MagasinSansMemoire>(CreerMagasinMemoire()));
  HKEY cle = HKEY_CLASSES_ROOT;
  EXPECT_EQ(RegOpenKeyExA(HKEY_CLASSES_ROOT, "A", 0, KEY_READ, &cle), ERROR_NOT_ENOUGH_MEMORY);
  EXPECT_EQ(cle, nullptr);
  // Set again to a handle that is not null, since the failed open has just cleared it; otherwise
  // the last check would prove nothing about RegCreateKeyExA.
  cle = HKEY_CLASSES_ROOT;
  EXPECT_EQ(RegCreateKeyExA(HKEY_CLASSES_ROOT, "A", 0, nullptr, 0, KEY_ALL_ACCESS, nullptr, &cle,
                            nullptr),
            ERROR_NOT_ENOUGH_MEMORY);
  EXPECT_EQ(cle, nullptr);
}

// Runs each TEST_P above once per store with the same expectations. The names come from PrintTo,
// so a failure shows which store gave it.
INSTANTIATE_TEST_SUITE_P(Magasins, AppelsRegistre,
                         ::testing::Values(Magasin::Sqlite, Magasin::Memoire),
                         [](const auto& info) { return ::testing::PrintToString(info.param); });

}  // namespace
