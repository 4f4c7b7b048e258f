// What a new page takes from the page it replaces, so that replacing it
// changes its bytes and nothing else: its owner, its group, its mode and
// its access control list. Never its set-user-ID, set-group-ID or sticky
// bits: the text under them is new (and root's run would otherwise leave a
// set-ID file behind).
//
// A value; not thread-safe.
#ifndef CLIENT_ATTRIBUTS_PAGE_H_
#define CLIENT_ATTRIBUTS_PAGE_H_

#include <sys/stat.h>

#include <string>

class AttributsPage {
 public:
  // Those of the page open as page (O_PATH will do), whose state is etat.
  // The access control list is read where the system has one.
  static AttributsPage De(int page, const struct stat& etat);

  // Gives the new file open as fd (a file of the user's, mode 0600 at most)
  // the page's owner and group, then its mode, then its access control
  // list. Returns whether it holds all of them; when not, it holds at most
  // the page's mode, and its owner and group may be the user's.
  bool Donner(int fd) const;

 private:
  uid_t proprietaire_ = 0;
  gid_t groupe_ = 0;
  mode_t mode_ = 0;
  // The extended attribute as the system stores it; empty when none.
  std::string liste_acces_;
};

#endif  // CLIENT_ATTRIBUTS_PAGE_H_
