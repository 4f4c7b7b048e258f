// The registry on one SQLite file, shared by every process of the user.
//
// Each operation is one transaction (writes take the write lock at once, so
// that two writers never deadlock on an upgrade), committed with synchronous
// FULL in the rollback journal: a process killed at any point leaves either
// the state before the call or the state after it. A file that does not
// carry our application id is never written to; ours of an older schema is
// brought up to this one (schema.h) by the first call that meets it, in
// that call's transaction, and ours of a newer one is left alone.
#include <errno.h>
#include <fcntl.h>
#include <sqlite3.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <chrono>
#include <functional>
#include <map>
#include <mutex>
#include <string>
#include <vector>

#include "confiance/fichier_registre.h"
#include "registre/entete.h"
#include "registre/magasin.h"
#include "registre/noms.h"
#include "registre/schema.h"

namespace plateforme {
namespace {

using registre::kErreurPlusRecent;
using registre::kIdApplication;

// How long a call waits for a registry another process holds, through every
// retry: enough for other users' calls, which hold the lock for one call
// each (or one import), and short enough that a user whose registry is held
// for good is told so soon.
constexpr auto kAttenteOccupe = std::chrono::seconds(4);
// What a call gives when the file stayed locked until then; also how a busy
// file is told apart inside.
constexpr LONG kErreurOccupe = ERROR_BUSY;

// 1 when the keys form one tree under the root: the root (id 1, no parent)
// exists and every key is reached from it through parents, with a name,
// at most ?1 levels down (kProfondeurMax). A key with an empty name, one
// that is its own ancestor (the root included) or whose parent is missing
// is never reached. The walk cannot loop: it follows the one parent of
// each key downwards, never re-enters the root, and stops at the depth
// limit anyway.
constexpr const char* kArbreSain =
    "WITH RECURSIVE atteintes(id, profondeur) AS ("
    " SELECT id, 0 FROM cles WHERE id = 1 AND parent IS NULL"
    " UNION ALL SELECT c.id, a.profondeur + 1 FROM cles c JOIN atteintes a ON c.parent = a.id"
    "  WHERE c.id <> 1 AND c.nom <> '' AND a.profondeur < ?1)"
    " SELECT (SELECT count(*) FROM atteintes) = (SELECT count(*) FROM cles)"
    " AND EXISTS(SELECT 1 FROM atteintes)";

// Sets what a connection to a file from elsewhere needs: defensive mode,
// schema functions restricted to those without side effects, and neither
// triggers nor views. False when this SQLite cannot do one of them.
bool Defensive(sqlite3* db) {
  const struct {
    int option, valeur;
  } reglages[] = {
      {SQLITE_DBCONFIG_DEFENSIVE, 1},
      {SQLITE_DBCONFIG_TRUSTED_SCHEMA, 0},
      {SQLITE_DBCONFIG_ENABLE_TRIGGER, 0},
      {SQLITE_DBCONFIG_ENABLE_VIEW, 0},
  };
  for (const auto& r : reglages) {
    int lu = -1;
    if (sqlite3_db_config(db, r.option, r.valeur, &lu) != SQLITE_OK || lu != r.valeur) return false;
  }
  return true;
}

// Busy handler: short naps first, since another process holds the lock for
// one call only; gives up at the deadline `echeance` points to.
int Patienter(void* echeance, int fois) {
  if (std::chrono::steady_clock::now() >=
      *static_cast<std::chrono::steady_clock::time_point*>(echeance)) {
    return 0;
  }
  usleep(static_cast<useconds_t>(fois < 20 ? 50 * (fois + 1) : 1000));
  return 1;
}

// Turns a SQLite result into the system error code callers see.
LONG CodeSqlite(int rc, sqlite3* db) {
  switch (rc & 0xFF) {
    case SQLITE_OK:
    case SQLITE_ROW:
    case SQLITE_DONE:
      return ERROR_SUCCESS;
    case SQLITE_NOTADB:
    case SQLITE_CORRUPT:
    case SQLITE_SCHEMA:
      return ERROR_BADDB;
    case SQLITE_READONLY:
    case SQLITE_PERM:
    case SQLITE_AUTH:
      return ERROR_ACCESS_DENIED;
    case SQLITE_CANTOPEN:
      // The system's reason: a registry that cannot be opened for want of
      // file descriptors is not a registry to check or discard.
      return registre::CodeErrno(db ? sqlite3_system_errno(db) : errno);
    case SQLITE_FULL:
      return ERROR_DISK_FULL;
    case SQLITE_IOERR: {
      int e = db ? sqlite3_system_errno(db) : 0;
      return e == ENOSPC || e == EDQUOT ? ERROR_DISK_FULL : ERROR_REGISTRY_IO_FAILED;
    }
    case SQLITE_NOMEM:
      return ERROR_NOT_ENOUGH_MEMORY;
    case SQLITE_TOOBIG:
      // Value data over SQLite's length limit: the caller's, not the file's, fault.
      return ERROR_INVALID_PARAMETER;
    case SQLITE_BUSY:
    case SQLITE_LOCKED:
      return kErreurOccupe;
    default:
      return ERROR_REGISTRY_IO_FAILED;
  }
}

// Whose a statement of CacheRequetes is: the cache's, kept for the next
// call, or one of its own for a nested use, finalized once given back.
enum class Exemplaire { DuCache, APart };

// The prepared statements of one connection, kept from one call to the
// next: preparing (parsing) a statement costs more than the look-up it
// makes, and a client's way to a component takes some thirty. One per SQL
// text, keyed by the text's address, since every text is a literal of this
// file. Owned by the store, used under its mutex; not thread-safe.
class CacheRequetes {
 public:
  CacheRequetes() = default;
  ~CacheRequetes() { Finaliser(); }
  CacheRequetes(const CacheRequetes&) = delete;
  CacheRequetes& operator=(const CacheRequetes&) = delete;

  // The connection the statements belong to; null when there is none.
  sqlite3* db() const { return db_; }

  // Binds the cache to `db`, which has no statement of it yet.
  // REQUIRES: the cache is empty.
  void Attacher(sqlite3* db) { db_ = db; }

  // The statement for `sql`, prepared on first use and then reset by
  // Restituer: *rc tells why it is null. A text whose statement is in use
  // already (a nested call) gets one of its own, *exemplaire
  // Exemplaire::APart, for Restituer to finalize.
  sqlite3_stmt* Prendre(const char* sql, int* rc, Exemplaire* exemplaire) {
    *exemplaire = Exemplaire::DuCache;
    for (Entree& e : entrees_) {
      if (e.sql != sql) continue;
      if (e.pris) break;
      e.pris = true;
      *rc = SQLITE_OK;
      return e.stmt;
    }
    sqlite3_stmt* stmt = nullptr;
    *rc = sqlite3_prepare_v3(db_, sql, -1, SQLITE_PREPARE_PERSISTENT, &stmt, nullptr);
    if (*rc != SQLITE_OK) {
      sqlite3_finalize(stmt);
      return nullptr;
    }
    const bool deja = std::any_of(entrees_.begin(), entrees_.end(),
                                  [sql](const Entree& e) { return e.sql == sql; });
    if (deja) {
      *exemplaire = Exemplaire::APart;
      return stmt;
    }
    entrees_.push_back({sql, stmt, true});
    return stmt;
  }

  // Gives back a statement of Prendre: reset, its bindings cleared, ready
  // for the next call; one of its own is finalized.
  void Restituer(sqlite3_stmt* stmt, Exemplaire exemplaire) {
    if (stmt == nullptr) return;
    if (exemplaire == Exemplaire::APart) {
      sqlite3_finalize(stmt);
      return;
    }
    sqlite3_reset(stmt);
    sqlite3_clear_bindings(stmt);
    for (Entree& e : entrees_) {
      if (e.stmt == stmt) e.pris = false;
    }
  }

  // Finalizes every statement, before the connection closes.
  void Finaliser() {
    for (Entree& e : entrees_) sqlite3_finalize(e.stmt);
    Oublier();
  }

  // Drops every statement without touching it: in a child of fork, the
  // statements are the parent's connection's.
  void Oublier() {
    entrees_.clear();
    db_ = nullptr;
  }

 private:
  struct Entree {
    const char* sql;
    sqlite3_stmt* stmt;
    bool pris;
  };
  sqlite3* db_ = nullptr;
  std::vector<Entree> entrees_;
};

// One statement of the cache for the time of one use. Not copyable.
class Requete {
 public:
  Requete(CacheRequetes& cache, const char* sql) : cache_(cache), db_(cache.db()) {
    stmt_ = cache.Prendre(sql, &rc_, &exemplaire_);
  }
  ~Requete() { cache_.Restituer(stmt_, exemplaire_); }
  Requete(const Requete&) = delete;
  Requete& operator=(const Requete&) = delete;

  Requete& Lier(int i, int64_t n) {
    if (rc_ == SQLITE_OK) rc_ = sqlite3_bind_int64(stmt_, i, n);
    return *this;
  }
  Requete& Lier(int i, const std::string& texte) {
    if (rc_ == SQLITE_OK) {
      rc_ = sqlite3_bind_text(stmt_, i, texte.data(), static_cast<int>(texte.size()),
                              SQLITE_TRANSIENT);
    }
    return *this;
  }
  Requete& LierOctets(int i, const std::string& octets) {
    // A zero-length blob must not bind as NULL: data() is never null.
    if (rc_ == SQLITE_OK) {
      rc_ = sqlite3_bind_blob(stmt_, i, octets.data(), static_cast<int>(octets.size()),
                              SQLITE_TRANSIENT);
    }
    return *this;
  }

  // Advances; *ligne tells whether a row is there. Returns a system code.
  LONG Pas(bool* ligne = nullptr) {
    if (ligne) *ligne = false;
    if (rc_ != SQLITE_OK && rc_ != SQLITE_ROW && rc_ != SQLITE_DONE) return CodeSqlite(rc_, db_);
    rc_ = sqlite3_step(stmt_);
    if (ligne) *ligne = rc_ == SQLITE_ROW;
    return CodeSqlite(rc_, db_);
  }

  int64_t Entier(int col) { return sqlite3_column_int64(stmt_, col); }
  std::string Octets(int col) {
    const void* p = sqlite3_column_blob(stmt_, col);
    int n = sqlite3_column_bytes(stmt_, col);
    return p ? std::string(static_cast<const char*>(p), static_cast<size_t>(n)) : std::string();
  }

 private:
  CacheRequetes& cache_;
  sqlite3* db_;
  sqlite3_stmt* stmt_ = nullptr;
  int rc_;
  Exemplaire exemplaire_ = Exemplaire::DuCache;
};

// The reads and writes of one transaction. Without statements (no file
// yet, or a file with no schema yet) it answers as an empty registry.
class Session {
 public:
  // `requetes`: the open connection's, or null for an empty registry.
  explicit Session(CacheRequetes* requetes) : requetes_(requetes), vide_(requetes == nullptr) {}

  LONG Existe(IdCle id, bool* existe) {
    if (vide_) {
      *existe = id == kIdRacine;
      return ERROR_SUCCESS;
    }
    Requete r(*requetes_, "SELECT 1 FROM cles WHERE id = ?1");
    return r.Lier(1, id).Pas(existe);
  }

  // ERROR_SUCCESS when the key `id` exists, ERROR_KEY_DELETED when it does
  // not (any more); the failure of the look-up itself otherwise.
  LONG ExigerCle(IdCle id) {
    bool existe = false;
    if (LONG code = Existe(id, &existe)) return code;
    return existe ? ERROR_SUCCESS : ERROR_KEY_DELETED;
  }

  // *id is 0 when `parent` has no child `nom`.
  LONG Enfant(IdCle parent, const std::string& nom, IdCle* id) {
    *id = 0;
    if (vide_) return ERROR_SUCCESS;
    Requete r(*requetes_, "SELECT id FROM cles WHERE parent = ?1 AND nom = ?2");
    bool ligne = false;
    if (LONG code = r.Lier(1, parent).Lier(2, nom).Pas(&ligne)) return code;
    if (ligne) *id = r.Entier(0);
    return ERROR_SUCCESS;
  }

  LONG Suivre(IdCle depuis, const CheminCle& chemin, IdCle* cle) {
    if (LONG code = ExigerCle(depuis)) return code;
    IdCle courante = depuis;
    for (const std::string& nom : chemin) {
      if (LONG code = Enfant(courante, nom, &courante)) return code;
      if (courante == 0) return ERROR_FILE_NOT_FOUND;
    }
    *cle = courante;
    return ERROR_SUCCESS;
  }

  LONG Inserer(IdCle parent, const std::string& nom, IdCle* id) {
    Requete r(*requetes_, "INSERT INTO cles(parent, nom) VALUES(?1, ?2)");
    if (LONG code = r.Lier(1, parent).Lier(2, nom).Pas()) return code;
    *id = sqlite3_last_insert_rowid(requetes_->db());
    return ERROR_SUCCESS;
  }

  LONG Valeur(IdCle cle, const std::string& nom, ValeurRegistre* valeur, bool* trouvee) {
    *trouvee = false;
    if (vide_) return ERROR_SUCCESS;
    Requete r(*requetes_, "SELECT nom, type, donnees FROM valeurs WHERE cle = ?1 AND nom = ?2");
    if (LONG code = r.Lier(1, cle).Lier(2, nom).Pas(trouvee)) return code;
    if (*trouvee) Lire(r, valeur);
    return ERROR_SUCCESS;
  }

  LONG ValeurNumero(IdCle cle, DWORD index, ValeurRegistre* valeur, bool* trouvee) {
    *trouvee = false;
    if (vide_) return ERROR_SUCCESS;
    Requete r(*requetes_,
              "SELECT nom, type, donnees FROM valeurs WHERE cle = ?1 ORDER BY nom"
              " LIMIT 1 OFFSET ?2");
    if (LONG code = r.Lier(1, cle).Lier(2, index).Pas(trouvee)) return code;
    if (*trouvee) Lire(r, valeur);
    return ERROR_SUCCESS;
  }

  LONG SousCle(IdCle cle, DWORD index, std::string* nom, bool* trouvee) {
    *trouvee = false;
    if (vide_) return ERROR_SUCCESS;
    Requete r(*requetes_, "SELECT nom FROM cles WHERE parent = ?1 ORDER BY nom LIMIT 1 OFFSET ?2");
    if (LONG code = r.Lier(1, cle).Lier(2, index).Pas(trouvee)) return code;
    if (*trouvee) *nom = r.Octets(0);
    return ERROR_SUCCESS;
  }

  CacheRequetes& requetes() { return *requetes_; }
  // Whether it answers as an empty registry.
  bool vide() const { return vide_; }

 private:
  static void Lire(Requete& r, ValeurRegistre* valeur) {
    valeur->nom = r.Octets(0);
    valeur->type = static_cast<DWORD>(r.Entier(1));
    valeur->donnees = r.Octets(2);
  }

  CacheRequetes* requetes_;
  const bool vide_;
};

enum class Mode {
  kLecture,
  kEcriture,  // writes, but creates no file: deletions
  kCreation,  // writes, creating the file and its schema when missing
};

// Owned through the shared_ptr of CreerMagasinSqlite; every operation holds
// mutex_ for its transaction (a batch for all of its own), so it is safe
// for concurrent use. Other processes are kept out by SQLite's file locks.
class MagasinSqlite : public MagasinRegistre {
 public:
  // REQUIRES: `etapes` is the system's schema, or that and later steps.
  MagasinSqlite(std::string fichier, std::vector<std::string> etapes)
      : fichier_(std::move(fichier)), etapes_(std::move(etapes)) {}
  ~MagasinSqlite() override {
    if (db_ && pid_ == getpid()) {
      requetes_.Finaliser();
      sqlite3_close_v2(db_);
    } else {
      requetes_.Oublier();
    }
  }

  LONG Ouvrir(IdCle depuis, const CheminCle& chemin, IdCle* cle) override {
    return Executer(Mode::kLecture,
                    [&](Session& s) -> LONG { return s.Suivre(depuis, chemin, cle); });
  }

  LONG Creer(IdCle depuis, const CheminCle& chemin, IdCle* cle, bool* creee) override {
    return Executer(Mode::kCreation, [&](Session& s) -> LONG {
      if (LONG code = s.ExigerCle(depuis)) return code;
      IdCle courante = depuis;
      *creee = false;
      for (const std::string& nom : chemin) {
        IdCle enfant;
        if (LONG code = s.Enfant(courante, nom, &enfant)) return code;
        *creee = enfant == 0;
        if (*creee) {
          if (LONG code = s.Inserer(courante, nom, &enfant)) return code;
        }
        courante = enfant;
      }
      *cle = courante;
      return ERROR_SUCCESS;
    });
  }

  LONG EcrireValeur(IdCle cle, const std::string& nom, DWORD type,
                    const std::string& donnees) override {
    return Executer(Mode::kCreation, [&](Session& s) -> LONG {
      if (LONG code = s.ExigerCle(cle)) return code;
      // The first spelling of a value name stays, as with keys.
      Requete r(s.requetes(),
                "INSERT INTO valeurs(cle, nom, type, donnees) VALUES(?1, ?2, ?3, ?4)"
                " ON CONFLICT(cle, nom) DO UPDATE SET type = excluded.type,"
                " donnees = excluded.donnees");
      return r.Lier(1, cle).Lier(2, nom).Lier(3, type).LierOctets(4, donnees).Pas();
    });
  }

  LONG LireValeur(IdCle cle, const std::string& nom, ValeurRegistre* valeur) override {
    return Executer(Mode::kLecture, [&](Session& s) -> LONG {
      bool trouvee = false;
      if (LONG code = s.ExigerCle(cle)) return code;
      if (LONG code = s.Valeur(cle, nom, valeur, &trouvee)) return code;
      return trouvee ? ERROR_SUCCESS : ERROR_FILE_NOT_FOUND;
    });
  }

  LONG SousCle(IdCle cle, DWORD index, std::string* nom) override {
    return Executer(Mode::kLecture, [&](Session& s) -> LONG {
      bool trouvee = false;
      if (LONG code = s.ExigerCle(cle)) return code;
      if (LONG code = s.SousCle(cle, index, nom, &trouvee)) return code;
      return trouvee ? ERROR_SUCCESS : ERROR_NO_MORE_ITEMS;
    });
  }

  LONG ValeurNumero(IdCle cle, DWORD index, ValeurRegistre* valeur) override {
    return Executer(Mode::kLecture, [&](Session& s) -> LONG {
      bool trouvee = false;
      if (LONG code = s.ExigerCle(cle)) return code;
      if (LONG code = s.ValeurNumero(cle, index, valeur, &trouvee)) return code;
      return trouvee ? ERROR_SUCCESS : ERROR_NO_MORE_ITEMS;
    });
  }

  LONG SupprimerCle(IdCle depuis, const CheminCle& chemin) override {
    return Executer(Mode::kEcriture, [&](Session& s) -> LONG {
      IdCle cible = 0;
      if (LONG code = s.Suivre(depuis, chemin, &cible)) return code;
      if (cible == kIdRacine) return ERROR_ACCESS_DENIED;
      std::string nom;
      bool enfants = false;
      if (LONG code = s.SousCle(cible, 0, &nom, &enfants)) return code;
      if (enfants) return ERROR_ACCESS_DENIED;
      Requete valeurs(s.requetes(), "DELETE FROM valeurs WHERE cle = ?1");
      if (LONG code = valeurs.Lier(1, cible).Pas()) return code;
      Requete cle(s.requetes(), "DELETE FROM cles WHERE id = ?1");
      return cle.Lier(1, cible).Pas();
    });
  }

  LONG SupprimerValeur(IdCle cle, const std::string& nom) override {
    return Executer(Mode::kEcriture, [&](Session& s) -> LONG {
      bool trouvee = false;
      if (LONG code = s.ExigerCle(cle)) return code;
      ValeurRegistre valeur;
      if (LONG code = s.Valeur(cle, nom, &valeur, &trouvee)) return code;
      if (!trouvee) return ERROR_FILE_NOT_FOUND;
      Requete r(s.requetes(), "DELETE FROM valeurs WHERE cle = ?1 AND nom = ?2");
      return r.Lier(1, cle).Lier(2, nom).Pas();
    });
  }

  LONG EnUneFois(Lot lot, const std::function<LONG()>& corps) override {
    const Mode mode = lot == Lot::kLecture       ? Mode::kLecture
                      : lot == Lot::kSuppression ? Mode::kEcriture
                                                 : Mode::kCreation;
    std::lock_guard<std::recursive_mutex> verrou(mutex_);
    if (lot_) return LotDansLeLot(mode, corps);
    // Retried while the file is busy before `corps` begins, never after:
    // what it did outside the store (a text written) is not done twice.
    echeance_ = std::chrono::steady_clock::now() + kAttenteOccupe;
    while (true) {
      bool commence = false;
      auto lot_entier = [&](Session& s) -> LONG {
        commence = true;
        lot_ = true;
        mode_lot_ = mode;
        lot_vide_ = s.vide();
        LONG resultat;
        try {
          resultat = corps();
        } catch (...) {
          lot_ = false;
          Simple("ROLLBACK");
          throw;
        }
        lot_ = false;
        return resultat;
      };
      LONG code = Transaction(mode, lot_entier);
      if (code != kErreurOccupe || commence || std::chrono::steady_clock::now() >= echeance_) {
        return code;
      }
    }
  }

 private:
  // Runs `corps` in one transaction of `mode`, committing when it returns
  // ERROR_SUCCESS and rolling back otherwise; retries while the file is
  // busy, until kAttenteOccupe has passed. Within EnUneFois, `corps` joins
  // the batch's transaction instead, under a savepoint of its own.
  template <typename Corps>
  LONG Executer(Mode mode, Corps&& corps) {
    std::lock_guard<std::recursive_mutex> verrou(mutex_);
    if (lot_) return DansLeLot(mode, corps);
    echeance_ = std::chrono::steady_clock::now() + kAttenteOccupe;
    while (true) {
      LONG code = Transaction(mode, corps);
      if (code != kErreurOccupe || std::chrono::steady_clock::now() >= echeance_) return code;
    }
  }

  // Whether an operation of `mode` may run in the open batch: not a write
  // in a read batch, nor one that would create the file a batch of
  // deletions found missing.
  bool Permis(Mode mode) const {
    return mode <= mode_lot_ || (mode_lot_ != Mode::kLecture && !lot_vide_);
  }

  // One operation inside the batch's open transaction: its own changes
  // are undone when it fails, the batch's earlier ones stay.
  template <typename Corps>
  LONG DansLeLot(Mode mode, Corps& corps) {
    if (!Permis(mode)) return ERROR_ACCESS_DENIED;
    if (lot_vide_) {
      // No file, or no schema yet: nothing to read, nothing to undo.
      Session s(nullptr);
      return corps(s);
    }
    // Each its own wait: a spill of the batch's pages may need the file
    // to itself however long the batch has run.
    echeance_ = std::chrono::steady_clock::now() + kAttenteOccupe;
    if (int rc = Simple("SAVEPOINT operation"); rc != SQLITE_OK) return CodeSqlite(rc, db_);
    Session s(&requetes_);
    LONG code = corps(s);
    if (code != ERROR_SUCCESS) Simple("ROLLBACK TO operation");
    Simple("RELEASE operation");
    return code;
  }

  // A batch inside the open one: its changes are undone when it fails or
  // throws, the outer batch's stay.
  LONG LotDansLeLot(Mode mode, const std::function<LONG()>& corps) {
    if (!Permis(mode)) return ERROR_ACCESS_DENIED;
    if (lot_vide_) return corps();
    if (int rc = Simple("SAVEPOINT lot"); rc != SQLITE_OK) return CodeSqlite(rc, db_);
    LONG code;
    try {
      code = corps();
    } catch (...) {
      Simple("ROLLBACK TO lot");
      Simple("RELEASE lot");
      throw;
    }
    if (code != ERROR_SUCCESS) Simple("ROLLBACK TO lot");
    Simple("RELEASE lot");
    return code;
  }

  template <typename Corps>
  LONG Transaction(Mode mode, Corps& corps) {
    bool absent = false;
    if (LONG code = Connecter(mode, &absent)) return code;
    if (absent) {
      Session s(nullptr);
      return corps(s);
    }
    if (mode != Mode::kLecture && !reglee_pour_ecrire_) {
      // Outside any transaction, which a journal mode cannot change in.
      // TRUNCATE keeps the journal file between transactions, which spares
      // a directory sync per call; neither pragma writes to the database
      // file. Only writes need them, and a process that only reads (the
      // converter) spares their cost at its start. The file's header was
      // found to be ours (or empty) before it was opened, so no foreign
      // database gets its journal mode changed.
      sqlite3_exec(db_, "PRAGMA synchronous = FULL; PRAGMA journal_mode = TRUNCATE", nullptr,
                   nullptr, nullptr);
      reglee_pour_ecrire_ = true;
    }
    const char* debut = mode == Mode::kLecture ? "BEGIN" : "BEGIN IMMEDIATE";
    int rc = Simple(debut);
    if (rc != SQLITE_OK) return Echec(rc);
    int64_t version = 0;
    LONG code = VerifierSchema(&version);
    if (code == ERROR_SUCCESS && version > 0 && version < Version() && mode == Mode::kLecture) {
      // An older schema is brought up by whoever meets it first, a reader
      // too: a read must take the write lock for that, with the pragmas of
      // writing set, which only happens outside a transaction.
      Simple("ROLLBACK");
      return Transaction(Mode::kEcriture, corps);
    }
    if (code == ERROR_SUCCESS && (version > 0 || mode == Mode::kCreation) && version < Version()) {
      // In this transaction: a failure or a crash part-way leaves the
      // older version whole.
      rc = sqlite3_exec(db_, registre::TexteMontee(etapes_, version).c_str(), nullptr, nullptr,
                        nullptr);
      code = CodeSqlite(rc, db_);
      version = Version();
    }
    const bool vide = version == 0;
    if (code == ERROR_SUCCESS && !vide) code = VerifierArbre();
    if (code == ERROR_SUCCESS) {
      Session s(vide ? nullptr : &requetes_);
      code = corps(s);
    }
    if (code != ERROR_SUCCESS) {
      Simple("ROLLBACK");
      if (code == ERROR_BADDB || code == kErreurPlusRecent) Fermer();
      return code;
    }
    // The commit waits for the readers of the moment afresh, however long
    // the transaction (a batch) took.
    echeance_ = std::chrono::steady_clock::now() + kAttenteOccupe;
    do {
      rc = Simple("COMMIT");
    } while ((rc & 0xFF) == SQLITE_BUSY && std::chrono::steady_clock::now() < echeance_);
    if (rc != SQLITE_OK) {
      Simple("ROLLBACK");
      return Echec(rc);
    }
    return ERROR_SUCCESS;
  }

  // The code for `rc`; a connection that met a foreign file is dropped so
  // that the next call looks at the file afresh.
  LONG Echec(int rc) {
    LONG code = CodeSqlite(rc, db_);
    if (code == ERROR_BADDB) Fermer();
    return code;
  }

  void Fermer() {
    requetes_.Finaliser();
    if (db_) sqlite3_close_v2(db_);
    db_ = nullptr;
  }

  // Opens the connection when there is none. *absent when the file does not
  // exist and `mode` may not create it.
  LONG Connecter(Mode mode, bool* absent) {
    if (db_ && pid_ != getpid()) {
      // A connection must not cross fork(): the child drops the parent's
      // (closing it would touch the parent's locks) and opens its own.
      requetes_.Oublier();
      db_ = nullptr;
    }
    if (db_) return ERROR_SUCCESS;
    // The file is trusted (its owner, modes and the way to it) and created
    // if need be before SQLite sees it; SQLite then opens that very file,
    // by its path without links.
    std::string a_ouvrir;
    if (LONG code = confiance::PreparerRegistre(
            fichier_,
            mode == Mode::kCreation ? confiance::SiAbsent::Creer : confiance::SiAbsent::Laisser,
            &a_ouvrir, absent)) {
      return code;
    }
    if (*absent) return ERROR_SUCCESS;
    // Before SQLite sees the file, which it would change on opening it
    // (a journal rolled back, a log replayed) were it another program's.
    if (LONG code = registre::ExaminerEntete(a_ouvrir, Version())) return code;
    sqlite3* db = nullptr;
    int rc = sqlite3_open_v2(a_ouvrir.c_str(), &db,
                             SQLITE_OPEN_READWRITE | SQLITE_OPEN_NOMUTEX | SQLITE_OPEN_NOFOLLOW,
                             nullptr);
    if (rc != SQLITE_OK) {
      LONG code = CodeSqlite(rc, db);
      sqlite3_close_v2(db);
      return code;
    }
    // The file is data, never code: no trigger or view runs, whatever the
    // file holds (those of our schema are none), no function with side
    // effects is called from its schema, and no SQL can corrupt it through
    // SQLite's back doors (writable_schema and the like). A SQLite that
    // cannot promise this opens no registry.
    if (!Defensive(db)) {
      sqlite3_close_v2(db);
      return ERROR_REGISTRY_IO_FAILED;
    }
    sqlite3_busy_handler(db, Patienter, &echeance_);
    db_ = db;
    reglee_pour_ecrire_ = false;
    arbre_verifie_ = false;
    schema_verifie_ = false;
    requetes_.Attacher(db);
    pid_ = getpid();
    return ERROR_SUCCESS;
  }

  // The schema version this store writes.
  int64_t Version() const { return static_cast<int64_t>(etapes_.size()); }

  // Within the open transaction: ERROR_SUCCESS for our registry of this
  // schema or an older one, its version in *version, or for a database
  // without any schema (*version 0); kErreurPlusRecent for ours of a newer
  // schema (the sentence noted); ERROR_BADDB for anything else, our
  // registry with a schema object its version's steps do not make
  // included (VerifierObjets).
  LONG VerifierSchema(int64_t* version) {
    int64_t id = 0, objets = 0;
    if (LONG code = Pragma("PRAGMA application_id", &id)) return code;
    if (LONG code = Pragma("PRAGMA user_version", version)) return code;
    if (id == kIdApplication && *version > Version()) {
      return registre::RefuserPlusRecent(fichier_, *version, Version());
    }
    if (id == kIdApplication && *version > 0) return VerifierObjets(*version);
    if ((id != 0 && id != kIdApplication) || *version != 0) return ERROR_BADDB;
    if (LONG code = Pragma("SELECT count(*) FROM sqlite_master", &objets)) return code;
    if (objets != 0) return ERROR_BADDB;
    return ERROR_SUCCESS;
  }

  // Within the open transaction, on our registry of schema `version`:
  // ERROR_SUCCESS when its schema objects are exactly those that the
  // version's steps make (EmpreinteSchema), else ERROR_BADDB: a trigger
  // would run at our writes, a view or an index of someone else's would
  // answer our reads, an extra column would hold what no export shows.
  // Looked at when the connection opens and again only once the schema
  // changed (SQLite's schema_version, which every change of it raises).
  LONG VerifierObjets(int64_t version) {
    int64_t cookie = 0;
    if (LONG code = Pragma("PRAGMA schema_version", &cookie)) return code;
    if (schema_verifie_ && cookie == cookie_verifie_ && version == version_objets_) {
      return ERROR_SUCCESS;
    }
    std::string attendue, lue;
    if (LONG code = Attendue(version, &attendue)) return code;
    if (int rc = registre::EmpreinteSchema(db_, &lue); rc != SQLITE_OK) return CodeSqlite(rc, db_);
    if (lue != attendue) return ERROR_BADDB;
    schema_verifie_ = true;
    cookie_verifie_ = cookie;
    version_objets_ = version;
    return ERROR_SUCCESS;
  }

  // The EmpreinteSchema of schema `version`, made once per version.
  LONG Attendue(int64_t version, std::string* empreinte) {
    auto it = attendues_.find(version);
    if (it == attendues_.end()) {
      std::string faite;
      if (int rc = registre::EmpreinteAttendue(etapes_, version, &faite); rc != SQLITE_OK) {
        return CodeSqlite(rc, nullptr);
      }
      it = attendues_.emplace(version, std::move(faite)).first;
    }
    *empreinte = it->second;
    return ERROR_SUCCESS;
  }

  // Within the open transaction, on our schema: ERROR_SUCCESS when the keys
  // form a tree (kArbreSain), else ERROR_BADDB. Whatever walks the tree
  // (a path followed, a subtree exported or deleted) then ends. Looked at
  // when the connection opens and again only once another connection
  // committed (SQLite's data_version): this store's own writes keep the
  // tree a tree.
  LONG VerifierArbre() {
    int64_t version = 0;
    if (LONG code = Pragma("PRAGMA data_version", &version)) return code;
    if (arbre_verifie_ && version == version_verifiee_) return ERROR_SUCCESS;
    Requete arbre(requetes_, kArbreSain);
    bool ligne = false;
    if (LONG code = arbre.Lier(1, static_cast<int64_t>(kProfondeurMax)).Pas(&ligne)) return code;
    if (!ligne || arbre.Entier(0) != 1) return ERROR_BADDB;
    arbre_verifie_ = true;
    version_verifiee_ = version;
    return ERROR_SUCCESS;
  }

  // Runs a statement that gives no rows (BEGIN, COMMIT, ROLLBACK) from the
  // cache: SQLITE_OK when done, else SQLite's result.
  int Simple(const char* sql) {
    int rc = SQLITE_OK;
    Exemplaire exemplaire = Exemplaire::DuCache;
    sqlite3_stmt* stmt = requetes_.Prendre(sql, &rc, &exemplaire);
    if (stmt == nullptr) return rc;
    rc = sqlite3_step(stmt);
    requetes_.Restituer(stmt, exemplaire);
    return rc == SQLITE_DONE ? SQLITE_OK : rc;
  }

  LONG Pragma(const char* sql, int64_t* resultat) {
    Requete r(requetes_, sql);
    bool ligne = false;
    if (LONG code = r.Pas(&ligne)) return code;
    *resultat = ligne ? r.Entier(0) : 0;
    return ERROR_SUCCESS;
  }

  const std::string fichier_;
  const std::vector<std::string> etapes_;  // the schema, as schema.h has it
  // Recursive: the operations of a batch take it again on its thread.
  std::recursive_mutex mutex_;
  sqlite3* db_ = nullptr;            // owned; opened lazily
  bool reglee_pour_ecrire_ = false;  // db_ has had the pragmas of writing
  bool arbre_verifie_ = false;       // db_ found the tree sound...
  int64_t version_verifiee_ = 0;     // ...at this data_version
  bool schema_verifie_ = false;      // db_ found the schema objects ours...
  int64_t cookie_verifie_ = 0;       // ...at this schema_version...
  int64_t version_objets_ = 0;       // ...for this schema version
  // EmpreinteAttendue by schema version, for VerifierObjets.
  std::map<int64_t, std::string> attendues_;
  bool lot_ = false;                // inside EnUneFois: one transaction open...
  Mode mode_lot_ = Mode::kLecture;  // ...of this mode...
  bool lot_vide_ = false;           // ...on no file or no schema yet
  // When the running call stops waiting for a busy file; read by Patienter.
  std::chrono::steady_clock::time_point echeance_;
  pid_t pid_ = 0;           // the process that opened db_
  CacheRequetes requetes_;  // db_'s statements
};

}  // namespace

std::shared_ptr<MagasinRegistre> CreerMagasinSqlite(const std::string& fichier) {
  return std::make_shared<MagasinSqlite>(fichier, registre::EtapesSchema());
}

std::shared_ptr<MagasinRegistre> CreerMagasinSqlite(const std::string& fichier,
                                                    std::vector<std::string> etapes) {
  return std::make_shared<MagasinSqlite>(fichier, std::move(etapes));
}

const std::vector<std::string>& EtapesSchemaRegistre() { return registre::EtapesSchema(); }

}  // namespace plateforme
