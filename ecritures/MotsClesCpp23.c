/*
 * Decides whether a text is one of a fixed set of words, and lets a caller walk that set.
 * EstMotCleCpp23 picks a list by first letter through ListeDe, measures the text, then compares it
 * with the entries up to the empty one. The counting and indexing functions go through kListes
 * instead, so a list must appear both there and in ListeDe to be seen by both paths. The tables
 * are constant and no call leaves any state behind.
 */
#include "MotsClesCpp23.h"

#include <string.h>

/* One word: its length, so that most comparisons end there, and its bytes. */
typedef struct Mot {
  size_t longueur;
  const char* texte;
} Mot;

/* sizeof counts the closing NUL, hence the minus one: the entry for "and" gets length 3. The
   argument must be a string literal, since for a pointer sizeof would give the pointer's own size. */
#define MOT(t) \
  { sizeof(t) - 1, t }

/* The words by first letter, each list in ascending order and ended by an
 * empty entry: a look-up compares a word only with those of its own first
 * letter, at most eighteen lengths. */
static const Mot kA[] = {MOT("alignas"), MOT("alignof"), MOT("and"), MOT("and_eq"),
                         MOT("asm"),     MOT("auto"),    {0, NULL}};
static const Mot kB[] = {MOT("bitand"), MOT("bitor"), MOT("bool"), MOT("break"), {0, NULL}};
static const Mot kC[] = {MOT("case"),      MOT("catch"),      MOT("char"),      MOT("char16_t"),
                         MOT("char32_t"),  MOT("char8_t"),    MOT("class"),     MOT("co_await"),
                         MOT("co_return"), MOT("co_yield"),   MOT("compl"),     MOT("concept"),
                         MOT("const"),     MOT("const_cast"), MOT("consteval"), MOT("constexpr"),
                         MOT("constinit"), MOT("continue"),   {0, NULL}};
static const Mot kD[] = {MOT("decltype"), MOT("default"),      MOT("delete"), MOT("do"),
                         MOT("double"),   MOT("dynamic_cast"), {0, NULL}};
static const Mot kE[] = {MOT("else"),   MOT("enum"),   MOT("explicit"),
                         MOT("export"), MOT("extern"), {0, NULL}};
static const Mot kF[] = {MOT("false"), MOT("final"),  MOT("float"),
                         MOT("for"),   MOT("friend"), {0, NULL}};
static const Mot kG[] = {MOT("goto"), {0, NULL}};
static const Mot kI[] = {MOT("if"), MOT("inline"), MOT("int"), {0, NULL}};
static const Mot kL[] = {MOT("long"), {0, NULL}};
static const Mot kM[] = {MOT("mutable"), {0, NULL}};
static const Mot kN[] = {MOT("namespace"), MOT("new"),     MOT("noexcept"), MOT("not"),
                         MOT("not_eq"),    MOT("nullptr"), {0, NULL}};
static const Mot kO[] = {MOT("operator"), MOT("or"), MOT("or_eq"), MOT("override"), {0, NULL}};
static const Mot kP[] = {MOT("private"), MOT("protected"), MOT("public"), {0, NULL}};
static const Mot kR[] = {
    MOT("register"), MOT("reinterpret_cast"), MOT("requires"), MOT("return"), {0, NULL}};
static const Mot kS[] = {MOT("short"),  MOT("signed"),        MOT("sizeof"),
                         MOT("static"), MOT("static_assert"), MOT("static_cast"),
                         MOT("struct"), MOT("switch"),        {0, NULL}};
static const Mot kT[] = {MOT("template"), MOT("this"), MOT("thread_local"), MOT("throw"),
                         MOT("true"),     MOT("try"),  MOT("typedef"),      MOT("typeid"),
                         MOT("typename"), {0, NULL}};
static const Mot kU[] = {MOT("union"), MOT("unsigned"), MOT("using"), {0, NULL}};
static const Mot kV[] = {MOT("virtual"), MOT("void"), MOT("volatile"), {0, NULL}};
static const Mot kW[] = {MOT("wchar_t"), MOT("while"), {0, NULL}};
static const Mot kX[] = {MOT("xor"), MOT("xor_eq"), {0, NULL}};

/* The lists in the order of their first letters, for the tests' walk. */
static const Mot* const kListes[] = {kA, kB, kC, kD, kE, kF, kG, kI, kL, kM,
                                     kN, kO, kP, kR, kS, kT, kU, kV, kW, kX};

/* NULL covers the letters that start no word, such as h or z, and also capitals, digits, bytes
   from 0x80 and the NUL of an empty text. */
static const Mot* ListeDe(char premier) {
  switch (premier) {
    case 'a':
      return kA;
    case 'b':
      return kB;
    case 'c':
      return kC;
    case 'd':
      return kD;
    case 'e':
      return kE;
    case 'f':
      return kF;
    case 'g':
      return kG;
    case 'i':
      return kI;
    case 'l':
      return kL;
    case 'm':
      return kM;
    case 'n':
      return kN;
    case 'o':
      return kO;
    case 'p':
      return kP;
    case 'r':
      return kR;
    case 's':
      return kS;
    case 't':
      return kT;
    case 'u':
      return kU;
    case 'v':
      return kV;
    case 'w':
      return kW;
    case 'x':
      return kX;
    default:
      return NULL;
  }
}

/* No word is longer than this: a longer text is refused without counting
 * all of it. */
enum { kPlusLong = 16 };

int EstMotCleCpp23(const char* mot) {
  const Mot* liste = ListeDe(mot[0]);
  /* Also the exit for the empty text, which must be taken before the loop below: that loop starts
     at mot[1], already past the NUL. */
  if (liste == NULL) return 0;
  size_t longueur = 1;
  /* Reads no further than index 16: reinterpret_cast, 16 bytes, meets its NUL there and passes,
     while a 17-byte text brings longueur to 17 and is refused. A longer word added to the lists
     needs kPlusLong raised, or it would never match. */
  while (mot[longueur] != '\0') {
    if (++longueur > kPlusLong) return 0;
  }
  for (; liste->texte != NULL; ++liste) {
    /* Testing the lengths first keeps memcmp inside both texts. For char, the entry case has
       length 4 but other bytes, catch is skipped on its length 5, and char then matches. */
    if (liste->longueur == longueur && memcmp(liste->texte, mot, longueur) == 0) return 1;
  }
  return 0;
}

int NombreMotsClesCpp23(void) {
  int n = 0;
  for (size_t l = 0; l < sizeof kListes / sizeof kListes[0]; ++l) {
    for (const Mot* m = kListes[l]; m->texte != NULL; ++m) ++n;
  }
  return n;
}

const char* MotCleCpp23(int i) {
  for (size_t l = 0; l < sizeof kListes / sizeof kListes[0]; ++l) {
    for (const Mot* m = kListes[l]; m->texte != NULL; ++m) {
      /* i counts down across the lists: for 6, the six words of kA bring it to 0 and the first of
         kB, bitand, is returned. From 94 up the walk runs out and gives NULL. */
      if (i-- == 0) return m->texte;
    }
  }
  return NULL;
}
