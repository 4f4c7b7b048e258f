// The storage under the registry calls.
//
// The Reg* calls of registre.h check their arguments, keep the handles and
// fill the callers' buffers; everything they read or write goes through one
// MagasinRegistre. That is the SQLite file of the user ($PLATEFORME_REGISTRE,
// read at each call), or, in the test build of the library, a store a test
// installed (plateforme/essais/plateforme/registre_magasin.h).
//
// Internal to libplateforme.so: the shipped library exports none of it, so
// that no process can put another store under its calls; the test build
// exports what is marked PLATEFORME_ESSAI_API for the tests.
#ifndef PLATEFORME_SRC_REGISTRE_MAGASIN_H_
#define PLATEFORME_SRC_REGISTRE_MAGASIN_H_

#include <cstdint>
#include <functional>
#include <memory>
#include <string>
#include <vector>

#include "plateforme/registre.h"
#include "plateforme/types.h"

// What the test build of the library (PLATEFORME_ESSAIS) exports beyond the
// shipped interface; hidden in the shipped library.
#ifdef PLATEFORME_ESSAIS
#define PLATEFORME_ESSAI_API __attribute__((visibility("default")))
#else
#define PLATEFORME_ESSAI_API
#endif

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
// exists; the failures of the file itself that registre.h lists (a store in
// memory has none but those its tests make).
//
// Thread-safety: implementations are safe for concurrent use.
class PLATEFORME_ESSAI_API MagasinRegistre {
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

// A store on the SQLite file `fichier`. The file is created (0600, missing
// directories 0700) by the first write, never through a symbolic link;
// until then reads see an empty registry and create nothing. A file that
// fails the checks of confiance.h is neither read nor written.
PLATEFORME_ESSAI_API std::shared_ptr<MagasinRegistre> CreerMagasinSqlite(
    const std::string& fichier);

// The registry file's schema, as the SQL steps that built it, oldest first:
// step i takes a file of schema version i to version i + 1. A store makes a
// new file with all of them, and brings a file of an older version up to
// its own with the steps it lacks, in the transaction of the first call
// that meets it (a reader's too), so that a failure or a crash part-way
// leaves the older version whole. It refuses a newer version with
// ERROR_UNKNOWN_REVISION, never writing to it.
PLATEFORME_ESSAI_API const std::vector<std::string>& EtapesSchemaRegistre();

// CreerMagasinSqlite with the schema `etapes` for the system's: the seam for
// tests of a change of schema, which need a store a version ahead of every
// registry file this build makes.
// REQUIRES: `etapes` begins with EtapesSchemaRegistre().
PLATEFORME_ESSAI_API std::shared_ptr<MagasinRegistre> CreerMagasinSqlite(
    const std::string& fichier, std::vector<std::string> etapes);

// The store that a call on HKEY_CLASSES_ROOT would use now.
PLATEFORME_ESSAI_API std::shared_ptr<MagasinRegistre> MagasinCourant();

namespace registre {

// Makes `magasin` the store of every later call on HKEY_CLASSES_ROOT in this
// process (null: the default one again) and returns the one before. Only
// the test build's seams call it (plateforme/essais/installation.cc).
PLATEFORME_ESSAI_API std::shared_ptr<MagasinRegistre> Imposer(
    std::shared_ptr<MagasinRegistre> magasin);

}  // namespace registre
}  // namespace plateforme

#endif  // PLATEFORME_SRC_REGISTRE_MAGASIN_H_
