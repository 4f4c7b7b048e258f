// The storage under the registry calls, and the seam to replace it.
//
// The Reg* calls of registre.h check their arguments, keep the handles and
// fill the callers' buffers; everything they read or write goes through one
// MagasinRegistre. By default that is the SQLite file of the user
// ($PLATEFORME_REGISTRE, read at each call). Tests install another store to
// make one chosen operation fail, which no real file can be made to do on
// demand (e.g. a value write refused while key creation succeeds).
//
// C++ only; exported from libplateforme.so for tests and the `registre` tool.
#ifndef PLATEFORME_REGISTRE_MAGASIN_H_
#define PLATEFORME_REGISTRE_MAGASIN_H_

#include <cstdint>
#include <functional>
#include <map>
#include <memory>
#include <mutex>
#include <string>
#include <vector>

#include "plateforme/registre.h"
#include "plateforme/types.h"

namespace plateforme {

// Identifies one key of a store. A store never gives an id twice, so an id
// whose key was deleted stays dead even when a key of the same name returns.
using IdCle = int64_t;

// The id of HKEY_CLASSES_ROOT in every store; it always exists.
inline constexpr IdCle kIdRacine = 1;

// A key path split at its backslashes: no component is empty, none holds a
// backslash, each is at most 255 bytes (the Reg* calls check this).
using CheminCle = std::vector<std::string>;

// What a batch of MagasinRegistre::EnUneFois may do.
enum class Lot {
  // Reads only, all of one state of the store whatever other processes
  // write meanwhile (they wait for the batch to end); an operation inside
  // that would write fails with ERROR_ACCESS_DENIED and changes nothing.
  kLecture,
  // Reads and writes that create nothing (deletions): a store whose file
  // does not exist reads as empty and stays so; an operation that would
  // create a key there fails with ERROR_ACCESS_DENIED.
  kSuppression,
  // Reads and writes, creating the store's file as a write does.
  kEcriture,
};

struct ValeurRegistre {
  std::string nom;  // empty: the key's default value
  DWORD type = REG_NONE;
  std::string donnees;  // the data bytes, exactly as written
};

// Abstract registry storage. Every operation returns a system error code
// and is atomic: on failure nothing changed. Names of keys and of values are
// compared without regard to ASCII case and keep the case they were made
// with; keys and values are enumerated by name, ignoring ASCII case.
//
// Common results: ERROR_KEY_DELETED when `cle` (or `depuis`) no longer
// exists; ERROR_BADDB for a file that is no registry or a damaged one (its
// keys not one tree: a key without a name, its own ancestor, or under a
// missing parent); ERROR_ACCESS_DENIED for a store that cannot be read or
// written; ERROR_TOO_MANY_OPEN_FILES when the process has no file
// descriptor left to open it; ERROR_CANTOPEN for a file that cannot be
// opened otherwise; ERROR_BUSY when another process kept the file locked
// through every retry (a few seconds); ERROR_DISK_FULL when a write found
// no space; ERROR_INVALID_PARAMETER for value data over the store's size
// limit; ERROR_UNTRUSTED_MOUNT_POINT for a file that someone else could
// have changed (confiance.h; RaisonDernierRefusA says why);
// ERROR_UNKNOWN_REVISION for our registry written by a newer version of
// this layer, in a schema this one cannot read: the file is left as it is
// (RaisonDernierRefusA says so); ERROR_REGISTRY_IO_FAILED for other I/O
// failures.
//
// Thread-safety: implementations are safe for concurrent use.
class PLATEFORME_API MagasinRegistre {
 public:
  MagasinRegistre() = default;
  virtual ~MagasinRegistre();
  MagasinRegistre(const MagasinRegistre&) = delete;
  MagasinRegistre& operator=(const MagasinRegistre&) = delete;

  // Finds the key `chemin` below `depuis` (`depuis` itself when empty).
  // ERROR_FILE_NOT_FOUND when a component is missing.
  virtual LONG Ouvrir(IdCle depuis, const CheminCle& chemin, IdCle* cle) = 0;
  // Like Ouvrir, creating every missing component; `*creee` tells whether
  // the last one was made by this call.
  virtual LONG Creer(IdCle depuis, const CheminCle& chemin, IdCle* cle, bool* creee) = 0;
  // Adds or replaces the value `nom` of `cle`.
  virtual LONG EcrireValeur(IdCle cle, const std::string& nom, DWORD type,
                            const std::string& donnees) = 0;
  // ERROR_FILE_NOT_FOUND when `cle` has no value `nom`.
  virtual LONG LireValeur(IdCle cle, const std::string& nom, ValeurRegistre* valeur) = 0;
  // The name of the subkey at `index`; ERROR_NO_MORE_ITEMS past the last.
  virtual LONG SousCle(IdCle cle, DWORD index, std::string* nom) = 0;
  // The value at `index`; ERROR_NO_MORE_ITEMS past the last.
  virtual LONG ValeurNumero(IdCle cle, DWORD index, ValeurRegistre* valeur) = 0;
  // Deletes the key `chemin` below `depuis` with its values.
  // ERROR_FILE_NOT_FOUND when missing; ERROR_ACCESS_DENIED when it has
  // subkeys or is the root.
  virtual LONG SupprimerCle(IdCle depuis, const CheminCle& chemin) = 0;
  // ERROR_FILE_NOT_FOUND when `cle` has no value `nom`.
  virtual LONG SupprimerValeur(IdCle cle, const std::string& nom) = 0;

  // Runs `corps` as one batch of kind `lot`: the operations on this store
  // that it makes on the calling thread see one state of the store and
  // take effect together or not at all: when it returns ERROR_SUCCESS they
  // all hold; when it returns anything else, or throws, or the process dies
  // before this returns, none of them does. Each operation inside keeps its
  // own atomicity (one that fails changes nothing, the others stay until
  // the end). Other threads' operations wait until it returns, and so do
  // other processes' writes (within their own wait for a busy registry).
  // Returns corps's result, or the store's own failure to begin or to
  // commit (ERROR_BUSY, ERROR_DISK_FULL...); `corps` runs at most once.
  // A nested call joins the outer one, its own changes undone when it
  // fails; one that asks more than the outer batch allows (a write batch
  // in a read batch) gives ERROR_ACCESS_DENIED. This is what an import,
  // an export or a deletion of many keys needs; a single operation never
  // does.
  virtual LONG EnUneFois(Lot lot, const std::function<LONG()>& corps) = 0;
};

// The registry file in use now, an absolute path: $PLATEFORME_REGISTRE when
// set and not empty (a relative one taken from the current directory), else
// ${XDG_STATE_HOME:-$HOME/.local/state}/plateforme/registre.sqlite, where a relative XDG_STATE_HOME
// is ignored and an unset or relative HOME is replaced by the user's home from the password
// database.
PLATEFORME_API std::string CheminRegistre();

// A store on the SQLite file `fichier`. The file is created (0600, missing
// directories 0700) by the first write, never through a symbolic link;
// until then reads see an empty registry and create nothing. A file that
// fails the checks of confiance.h is neither read nor written.
PLATEFORME_API std::shared_ptr<MagasinRegistre> CreerMagasinSqlite(const std::string& fichier);

// The registry file's schema, as the SQL steps that built it, oldest first:
// step i takes a file of schema version i to version i + 1. A store makes a
// new file with all of them, and brings a file of an older version up to
// its own with the steps it lacks, in the transaction of the first call
// that meets it (a reader's too), so that a failure or a crash part-way
// leaves the older version whole. It refuses a newer version with
// ERROR_UNKNOWN_REVISION, never writing to it.
PLATEFORME_API const std::vector<std::string>& EtapesSchemaRegistre();

// CreerMagasinSqlite with the schema `etapes` for the system's: the seam for
// tests of a change of schema, which need a store a version ahead of every
// registry file this build makes.
// REQUIRES: `etapes` begins with EtapesSchemaRegistre().
PLATEFORME_API std::shared_ptr<MagasinRegistre> CreerMagasinSqlite(const std::string& fichier,
                                                                   std::vector<std::string> etapes);

// A store in memory, empty but for the root, gone with the last reference.
PLATEFORME_API std::shared_ptr<MagasinRegistre> CreerMagasinMemoire();

// Makes `magasin` the store of every later call on HKEY_CLASSES_ROOT in this
// process; nullptr restores the default (the SQLite file of CheminRegistre()).
// Handles already open keep the store they were opened in.
PLATEFORME_API void InstallerMagasin(std::shared_ptr<MagasinRegistre> magasin);
PLATEFORME_API void RestaurerMagasinParDefaut();

// The store that a call on HKEY_CLASSES_ROOT would use now.
PLATEFORME_API std::shared_ptr<MagasinRegistre> MagasinCourant();

// Installs a store for its lifetime, then puts back the one installed before.
// Owned by the test that makes it; not thread-safe against other installs.
class PLATEFORME_API MagasinInstalle {
 public:
  explicit MagasinInstalle(std::shared_ptr<MagasinRegistre> magasin);
  ~MagasinInstalle();
  MagasinInstalle(const MagasinInstalle&) = delete;
  MagasinInstalle& operator=(const MagasinInstalle&) = delete;

 private:
  std::shared_ptr<MagasinRegistre> avant_;
};

// The operations of MagasinRegistre, to choose which ones fail.
enum class OperationMagasin {
  Ouvrir,
  Creer,
  EcrireValeur,
  LireValeur,
  SousCle,
  ValeurNumero,
  SupprimerCle,
  SupprimerValeur,
  EnUneFois,
};

// Wraps another store and makes chosen operations fail with a chosen code,
// before they reach it (so nothing changes underneath); it counts every call.
// Typical use, a registry where values cannot be written:
//
//   auto magasin = std::make_shared<MagasinDefaillant>(CreerMagasinMemoire());
//   magasin->FaireEchouer(OperationMagasin::EcrireValeur, ERROR_ACCESS_DENIED);
//   MagasinInstalle installe(magasin);
//
// Thread-safe.
class PLATEFORME_API MagasinDefaillant : public MagasinRegistre {
 public:
  // REQUIRES: `dessous` is not null.
  explicit MagasinDefaillant(std::shared_ptr<MagasinRegistre> dessous);
  ~MagasinDefaillant() override;

  // From now on `operation` returns `code` (not ERROR_SUCCESS); when
  // `apres` > 0, only after that many more calls of it went through.
  void FaireEchouer(OperationMagasin operation, LONG code, int apres = 0);
  // `operation` goes through again.
  void Retablir(OperationMagasin operation);
  // How many times `operation` was called, failed calls included.
  int Appels(OperationMagasin operation) const;

  LONG Ouvrir(IdCle depuis, const CheminCle& chemin, IdCle* cle) override;
  LONG Creer(IdCle depuis, const CheminCle& chemin, IdCle* cle, bool* creee) override;
  LONG EcrireValeur(IdCle cle, const std::string& nom, DWORD type,
                    const std::string& donnees) override;
  LONG LireValeur(IdCle cle, const std::string& nom, ValeurRegistre* valeur) override;
  LONG SousCle(IdCle cle, DWORD index, std::string* nom) override;
  LONG ValeurNumero(IdCle cle, DWORD index, ValeurRegistre* valeur) override;
  LONG SupprimerCle(IdCle depuis, const CheminCle& chemin) override;
  LONG SupprimerValeur(IdCle cle, const std::string& nom) override;
  // Fails before `dessous` begins anything; the operations inside go
  // through this store (when it is the one installed) and fail as chosen.
  LONG EnUneFois(Lot lot, const std::function<LONG()>& corps) override;

 private:
  struct Panne {
    LONG code = ERROR_SUCCESS;
    int apres = 0;
  };
  // The code `operation` must fail with now, or ERROR_SUCCESS; counts the call.
  LONG Passer(OperationMagasin operation);

  std::shared_ptr<MagasinRegistre> dessous_;
  mutable std::mutex mutex_;
  std::map<OperationMagasin, Panne> pannes_;
  std::map<OperationMagasin, int> appels_;
};

}  // namespace plateforme

#endif  // PLATEFORME_REGISTRE_MAGASIN_H_
