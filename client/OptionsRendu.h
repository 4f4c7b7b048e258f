// What the command line asks of the page's body beyond the default: line
// numbers (--lignes), the lexer of C++ (--syntaxe), the mark-up of a page
// of today (--html5). Set by the entry point before the threads start and
// only read after.
#ifndef CLIENT_OPTIONS_RENDU_H_
#define CLIENT_OPTIONS_RENDU_H_

struct OptionsRendu {
  bool lignes = false;
  bool syntaxe = false;
  bool html5 = false;
  // The width line numbers are right-aligned to: the widest number's for a
  // regular file, kLargeurMinimale for a source whose length is not known.
  unsigned largeur = kLargeurMinimale;

  static constexpr unsigned kLargeurMinimale = 4;

  // Whether the body is the default page's, cut by ExtraireJeton alone.
  bool Defaut() const { return !lignes && !syntaxe && !html5; }
};

#endif  // CLIENT_OPTIONS_RENDU_H_
