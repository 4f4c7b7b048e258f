// The default page as quelvar must write it: its head for a title, its
// foot, the colourings of a directive and a keyword, and the reading of a
// page's body. Written out here, apart from client/FilEcriture.cc and
// client/Surligneur.cc, so that a change of the mark-up there fails the
// tests instead of moving them along with it; the one home of that
// mark-up for the C++ tests, the fuzz targets and the benchmarks
// (tests/support/moyenne.html is the shell tests' and CI's).
//
// Plain functions; no state.
#ifndef TESTS_SUPPORT_PAGEATTENDUE_H_
#define TESTS_SUPPORT_PAGEATTENDUE_H_

#include <string>

namespace essai {

// Every LF stored as CR LF, as the page is written in text mode.
inline std::string EnCrLf(const std::string& texte) {
  std::string resultat;
  for (char c : texte) {
    if (c == '\n') resultat.push_back('\r');
    resultat.push_back(c);
  }
  return resultat;
}

// The line that ends the head and the one that starts the foot, as they are
// in the file: the body is what lies between them.
inline constexpr char kFinDeTete[] = "      <pre>\r\n";
inline constexpr char kDebutDePied[] = "      </pre>\r\n";

// The page around corps (LF line ends, as the body is rendered), with
// titre as the title shows it (already escaped), in the file's CR LF.
inline std::string PageAttendue(const std::string& titre, const std::string& corps) {
  return EnCrLf("<html>\n   <head>\n      <title>\n         " + titre +
                "\n      </title>\n   </head>\n   <body bgcolor=White>\n") +
         kFinDeTete + EnCrLf(corps) + kDebutDePied + EnCrLf("   </body>\n</html>\n");
}

// Stores in *corps the body of page, as in the file (CR LF), and returns
// true; false when the page lacks the end of its head or, after it, the
// start of its foot.
inline bool CorpsDeLaPage(const std::string& page, std::string* corps) {
  const std::string debut = kFinDeTete;
  const size_t d = page.find(debut);
  const size_t f = page.rfind(kDebutDePied);
  if (d == std::string::npos || f == std::string::npos || f < d + debut.size()) return false;
  *corps = page.substr(d + debut.size(), f - d - debut.size());
  return true;
}

// A directive's colouring.
inline std::string Bleu(const std::string& t) { return "<font color=Blue>" + t + "</font>"; }
// A keyword's colouring.
inline std::string Cle(const std::string& t) { return "<font color=#ff6633>" + t + "</font>"; }

}  // namespace essai

#endif  // TESTS_SUPPORT_PAGEATTENDUE_H_
