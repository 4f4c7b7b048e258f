/* What the tests put between quelvar's steps, where no real call can be
 * timed: preloaded into the built program (LD_PRELOAD), it sits in front of
 * the C library's file calls and does what the environment asks, then lets
 * each call through.
 *
 *  QUELVAR_ESSAI_LIEN_FUYANT=PATH, QUELVAR_ESSAI_LIEN_CIBLE=TARGET: the
 *    symbolic link PATH is removed for the program's first call that names
 *    it (by its last component), and put back, to TARGET, once that call
 *    returns: an attacker's loop of making and removing a link, caught at
 *    the one moment that matters.
 *  QUELVAR_ESSAI_SANS_TMPFILE=1: every O_TMPFILE open fails (EOPNOTSUPP),
 *    as on a file system without unnamed files.
 *  QUELVAR_ESSAI_SANS_CREATION=DIR: every open that would create a file
 *    (O_CREAT, O_TMPFILE) in the directory DIR fails (EACCES), as in a
 *    directory the user cannot write; root included.
 *  QUELVAR_ESSAI_SANS_FCHOWN=1: every fchown fails (EPERM), as for a user
 *    who may not give a file away; root included.
 *  QUELVAR_ESSAI_RENOMMAGE=tuer: a rename of a ".quelvar-" file kills the
 *    process (SIGKILL) before it happens. QUELVAR_ESSAI_RENOMMAGE=FIFO:
 *    such a rename waits until the named pipe FIFO gives a byte or ends.
 *
 * Only what a test set is changed; everything else goes straight through.
 * Plain C, with nothing of the sanitizers' own, so that it loads into every
 * build of the program. */
#define _GNU_SOURCE
#include <dlfcn.h>
#include <errno.h>
#include <fcntl.h>
#include <signal.h>
#include <stdarg.h>
#include <stdatomic.h>
#include <stdio.h>
#include <stdlib.h>
#include <string.h>
#include <sys/stat.h>
#include <unistd.h>

static const char* lien_fuyant;
static const char* lien_cible;
static const char* nom_fuyant; /* its last component */
static atomic_int fuite_faite;
static int sans_tmpfile;
static struct stat sans_creation;
static int sans_creation_actif;
static const char* renommage;
static int sans_fchown;

__attribute__((constructor)) static void Lire(void) {
  lien_fuyant = getenv("QUELVAR_ESSAI_LIEN_FUYANT");
  lien_cible = getenv("QUELVAR_ESSAI_LIEN_CIBLE");
  if (lien_fuyant && lien_cible) {
    const char* barre = strrchr(lien_fuyant, '/');
    nom_fuyant = barre ? barre + 1 : lien_fuyant;
  } else {
    lien_fuyant = NULL;
  }
  const char* tmpfile = getenv("QUELVAR_ESSAI_SANS_TMPFILE");
  sans_tmpfile = tmpfile && *tmpfile == '1';
  const char* dossier = getenv("QUELVAR_ESSAI_SANS_CREATION");
  sans_creation_actif = dossier && stat(dossier, &sans_creation) == 0;
  renommage = getenv("QUELVAR_ESSAI_RENOMMAGE");
  const char* fchown = getenv("QUELVAR_ESSAI_SANS_FCHOWN");
  sans_fchown = fchown && *fchown == '1';
}

/* O_TMPFILE holds O_DIRECTORY's bit too. */
static int Anonyme(int options) { return (options & O_TMPFILE) == O_TMPFILE; }

static void* Reel(const char* nom) {
  void* f = dlsym(RTLD_NEXT, nom);
  if (!f) {
    static const char texte[] = "intercepteur: a call is missing from the C library\n";
    (void)!write(2, texte, sizeof texte - 1);
    abort();
  }
  return f;
}
#define REEL(type, nom) ((type)Reel(nom))

static const char* Dernier(const char* chemin) {
  const char* barre = strrchr(chemin, '/');
  return barre ? barre + 1 : chemin;
}

/* Whether the call naming chemin is the one the link hides from. */
static int Cacher(const char* chemin) {
  if (!lien_fuyant || !chemin || strcmp(Dernier(chemin), nom_fuyant) != 0) return 0;
  int attendu = 0;
  if (!atomic_compare_exchange_strong(&fuite_faite, &attendu, 1)) return 0;
  REEL(int (*)(const char*), "unlink")(lien_fuyant);
  return 1;
}

static void Remettre(int cache) {
  if (!cache) return;
  const int erreur = errno;
  REEL(int (*)(const char*, const char*), "symlink")(lien_cible, lien_fuyant);
  errno = erreur;
}

/* Whether an open with options in the directory of (repertoire, chemin)
 * must be refused. */
static int CreationRefusee(int repertoire, const char* chemin, int options) {
  if ((options & O_CREAT) == 0 && !Anonyme(options)) return 0;
  if (sans_tmpfile && Anonyme(options)) {
    errno = EOPNOTSUPP;
    return 1;
  }
  if (!sans_creation_actif) return 0;
  char dossier[4096];
  const char* barre = strrchr(chemin, '/');
  if (Anonyme(options)) {
    snprintf(dossier, sizeof dossier, "%s", chemin);
  } else if (barre == NULL) {
    snprintf(dossier, sizeof dossier, ".");
  } else {
    snprintf(dossier, sizeof dossier, "%.*s", barre == chemin ? 1 : (int)(barre - chemin), chemin);
  }
  struct stat etat;
  if (REEL(int (*)(int, const char*, struct stat*, int), "fstatat")(repertoire, dossier, &etat,
                                                                    0) != 0 ||
      etat.st_dev != sans_creation.st_dev || etat.st_ino != sans_creation.st_ino) {
    return 0;
  }
  errno = EACCES;
  return 1;
}

static void AvantRenommage(const char* ancien) {
  if (!renommage || !ancien || strncmp(Dernier(ancien), ".quelvar-", 9) != 0) return;
  if (strcmp(renommage, "tuer") == 0) {
    raise(SIGKILL);
    return;
  }
  const int fd = REEL(int (*)(const char*, int, ...), "open")(renommage, O_RDONLY | O_CLOEXEC);
  if (fd >= 0) {
    char octet;
    (void)!read(fd, &octet, 1);
    close(fd);
  }
}

#define MODE(options)                                 \
  mode_t mode = 0;                                    \
  if ((options & O_CREAT) != 0 || Anonyme(options)) { \
    va_list suite;                                    \
    va_start(suite, options);                         \
    mode = va_arg(suite, mode_t);                     \
    va_end(suite);                                    \
  }

#define OUVRIR(nom, repertoire, chemin, options)                                           \
  do {                                                                                     \
    if (CreationRefusee(repertoire, chemin, options)) return -1;                           \
    const int cache = Cacher(chemin);                                                      \
    const int fd =                                                                         \
        REEL(int (*)(int, const char*, int, ...), nom)(repertoire, chemin, options, mode); \
    Remettre(cache);                                                                       \
    return fd;                                                                             \
  } while (0)

#define OUVRIR_CHEMIN(nom, chemin, options)                                          \
  do {                                                                               \
    if (CreationRefusee(AT_FDCWD, chemin, options)) return -1;                       \
    const int cache = Cacher(chemin);                                                \
    const int fd = REEL(int (*)(const char*, int, ...), nom)(chemin, options, mode); \
    Remettre(cache);                                                                 \
    return fd;                                                                       \
  } while (0)

int open(const char* chemin, int options, ...) {
  MODE(options);
  OUVRIR_CHEMIN("open", chemin, options);
}
int open64(const char* chemin, int options, ...) {
  MODE(options);
  OUVRIR_CHEMIN("open64", chemin, options);
}
int openat(int repertoire, const char* chemin, int options, ...) {
  MODE(options);
  OUVRIR("openat", repertoire, chemin, options);
}
int openat64(int repertoire, const char* chemin, int options, ...) {
  MODE(options);
  OUVRIR("openat64", repertoire, chemin, options);
}

/* The calls that only look: each may be the first to name the link. */
#define REGARDER(type, nom, chemin, ...)        \
  do {                                          \
    const int cache = Cacher(chemin);           \
    const int r = REEL(type, nom)(__VA_ARGS__); \
    Remettre(cache);                            \
    return r;                                   \
  } while (0)

int stat(const char* chemin, struct stat* etat) {
  REGARDER(int (*)(const char*, struct stat*), "stat", chemin, chemin, etat);
}
int lstat(const char* chemin, struct stat* etat) {
  REGARDER(int (*)(const char*, struct stat*), "lstat", chemin, chemin, etat);
}
int fstatat(int repertoire, const char* chemin, struct stat* etat, int options) {
  REGARDER(int (*)(int, const char*, struct stat*, int), "fstatat", chemin, repertoire, chemin,
           etat, options);
}
int stat64(const char* chemin, struct stat64* etat) {
  REGARDER(int (*)(const char*, struct stat64*), "stat64", chemin, chemin, etat);
}
int lstat64(const char* chemin, struct stat64* etat) {
  REGARDER(int (*)(const char*, struct stat64*), "lstat64", chemin, chemin, etat);
}
int fstatat64(int repertoire, const char* chemin, struct stat64* etat, int options) {
  REGARDER(int (*)(int, const char*, struct stat64*, int), "fstatat64", chemin, repertoire, chemin,
           etat, options);
}
int statx(int repertoire, const char* chemin, int options, unsigned int masque,
          struct statx* etat) {
  REGARDER(int (*)(int, const char*, int, unsigned int, struct statx*), "statx", chemin, repertoire,
           chemin, options, masque, etat);
}
int access(const char* chemin, int mode) {
  REGARDER(int (*)(const char*, int), "access", chemin, chemin, mode);
}
int faccessat(int repertoire, const char* chemin, int mode, int options) {
  REGARDER(int (*)(int, const char*, int, int), "faccessat", chemin, repertoire, chemin, mode,
           options);
}
ssize_t readlink(const char* chemin, char* texte, size_t taille) {
  const int cache = Cacher(chemin);
  const ssize_t r = REEL(ssize_t(*)(const char*, char*, size_t), "readlink")(chemin, texte, taille);
  Remettre(cache);
  return r;
}
ssize_t readlinkat(int repertoire, const char* chemin, char* texte, size_t taille) {
  const int cache = Cacher(chemin);
  const ssize_t r = REEL(ssize_t(*)(int, const char*, char*, size_t), "readlinkat")(
      repertoire, chemin, texte, taille);
  Remettre(cache);
  return r;
}

int rename(const char* ancien, const char* nouveau) {
  AvantRenommage(ancien);
  return REEL(int (*)(const char*, const char*), "rename")(ancien, nouveau);
}
int renameat(int de, const char* ancien, int vers, const char* nouveau) {
  AvantRenommage(ancien);
  return REEL(int (*)(int, const char*, int, const char*), "renameat")(de, ancien, vers, nouveau);
}
int renameat2(int de, const char* ancien, int vers, const char* nouveau, unsigned int options) {
  AvantRenommage(ancien);
  return REEL(int (*)(int, const char*, int, const char*, unsigned int), "renameat2")(
      de, ancien, vers, nouveau, options);
}

int fchown(int fd, uid_t proprietaire, gid_t groupe) {
  if (sans_fchown) {
    errno = EPERM;
    return -1;
  }
  return REEL(int (*)(int, uid_t, gid_t), "fchown")(fd, proprietaire, groupe);
}
