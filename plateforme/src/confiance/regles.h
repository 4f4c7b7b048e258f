// Who may own and who may write a file this layer trusts, and where the
// user's home is: the rules the walk of examen.h applies to each directory,
// link and file it meets, for every other check that judges a file the same
// way (a link at a page, the directory holding it).
//
// Like OpenSSH's StrictModes, with the private group of Debian's: a file is
// the user's own when it belongs to the effective user or to root, and only
// they can write it when neither others nor its group may, or its group is
// the owner's private one (the owner's primary group, named after the
// owner, listing no one else). In a user namespace, an owner from outside
// it shows as the overflow uid (/proc/sys/kernel/overflowuid): no one
// inside can tell who that is, so it is never trusted; the password and
// group databases are asked with the numbers of the namespace's parent,
// which is what they hold.
//
// What the databases and /proc say is looked up once per process (again
// only should the effective user change); each function below throws
// std::bad_alloc when memory runs out for that. Thread-safe.
#ifndef PLATEFORME_CONFIANCE_REGLES_H_
#define PLATEFORME_CONFIANCE_REGLES_H_

#include <sys/stat.h>
#include <sys/types.h>

#include <string>

namespace plateforme::confiance {

// Whether `uid` owns files from outside this user namespace: the overflow
// uid, in a namespace other than the first that does not map it.
bool HorsDeLEspace(uid_t uid);

// Whether a file of `uid` may be trusted for its owner: root or the
// effective user, never an owner from outside the namespace.
bool ProprietaireDeConfiance(uid_t uid);

// Whether no one but the owner of `etat` can write it: neither others nor
// its group may, or the group is the owner's private one (for an owner of
// ProprietaireDeConfiance only; for another owner a group that may write
// is someone else). Says nothing of who the owner is, nor of a sticky bit.
bool SeulLeProprietairePeutEcrire(const struct stat& etat);

// The effective user's home, from the password database (never $HOME): its
// path as the database gives it, for messages; empty when there is none
// (no entry, a relative one, or a directory that cannot be reached).
std::string Foyer();

// Whether `etat` is the home directory itself, and whether it is one of the
// directories above it (on its path without links), by device and inode.
bool EstLeFoyer(const struct stat& etat);
bool AuDessusDuFoyer(const struct stat& etat);

}  // namespace plateforme::confiance

#endif  // PLATEFORME_CONFIANCE_REGLES_H_
