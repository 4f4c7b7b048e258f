// A page written in place, from a complete copy of the new one: where no
// new file can be made beside the page (a directory the user cannot write),
// or where a new file could not keep the page's owner, group or access
// control list.
//
// The room is reserved first (fallocate, FALLOC_FL_KEEP_SIZE, where the file
// system honours it), so that a full disk or a quota is met before the old
// text is touched (a file-size limit was met already, by the copy); then the bytes are copied over
// the old ones and the page cut to its new length. What this cannot promise: a kill during the copy
// (SIGKILL; the other signals wait for its end) leaves a page that is part new, part old; a
// copy-on-write file system reserves nothing, so a full disk can still be met during the copy;
// every other name of the page shows the new text.
//
// Stateless; thread-safe for distinct descriptors.
#ifndef CLIENT_COPIE_EN_PLACE_H_
#define CLIENT_COPIE_EN_PLACE_H_

struct ResultatCopie {
  int erreur = 0;        // 0, or the errno value of the failure
  bool touchee = false;  // whether the page may have changed
};

// Copies the whole file open as nouvelle (readable, positioned anywhere)
// over the file open as page (writable), reserving the room first, cuts the
// page to the copy's length and puts it on disk.
ResultatCopie CopierEnPlace(int nouvelle, int page);

#endif  // CLIENT_COPIE_EN_PLACE_H_
