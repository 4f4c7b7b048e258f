/*
 * Builds reproducible C++-like text and reduces both it and the page made from it to plain bytes,
 * so that a test can compare the two. SourceLue gives the expected side from the source,
 * TexteDuCorps the side found in the page. The remaining functions read the build or the
 * environment to tell tests how heavy a run may be.
 */
#include "stress/support/Pages.h"

#include <cstdlib>
#include <random>
#include <string_view>

#include "support/EntitesAttendues.h"
#include "support/PageAttendue.h"

#include "noyau/reglages.h"

namespace stress {

std::string SourceCpp(size_t octets, uint32_t graine) {
  // Each byte above 127 used here has an entry in kEntitesAttendues; one without would have no
  // text on the page to compare.
  static const char* const morceaux[] = {"int",
                                         "return 0;",
                                         "#include <vector>",
                                         "x = a<<=b;",
                                         "caf\xe9",
                                         "\xab texte \xbb",
                                         "my_name",
                                         "3.14",
                                         "&&",
                                         "\t",
                                         "  ",
                                         "if(x)",
                                         "// commentaire int",
                                         "\"cha\xeene\"",
                                         "static_cast<int>(y)",
                                         "#define X",
                                         "x##y",
                                         "\xc9t\xe9",
                                         "{",
                                         "};",
                                         "\xe0 \xe8 \xe7 \xf4",
                                         "operator<=>",
                                         "template<typename T>"};
  // The standard fixes mt19937's sequence, and plain remainders avoid the library's distributions,
  // whose results may differ between implementations.
  std::mt19937 alea(graine);
  std::string texte;
  while (texte.size() < octets) {
    // Zero to eleven pieces, so empty lines occur; size is checked only between lines, so the text
    // may overshoot `octets`.
    for (int n = static_cast<int>(alea() % 12); n > 0; --n) {
      texte += morceaux[alea() % std::size(morceaux)];
      texte += ' ';
    }
    texte += alea() % 5 == 0 ? "\r\n" : "\n";
  }
  return texte;
}

std::string SourceLue(const std::string& source) {
  std::string lue;
  for (size_t i = 0; i < source.size(); ++i) {
    // Only a CR right before an LF goes: "a\r\r\nb" becomes "a\r\nb\n".
    if (source[i] == '\r' && i + 1 < source.size() && source[i + 1] == '\n') continue;
    lue += source[i];
  }
  if (!lue.empty() && lue.back() != '\n') lue += '\n';
  return lue;
}

// One pass, never rescanning what it decoded: "&amp;lt;" gives "&lt;", not "<". Failures return a
// marker in place of the whole text.
std::string TexteDuCorps(const std::string& page) {
  std::string corps;
  if (!essai::CorpsDeLaPage(page, &corps)) return "<no body>";
  std::string texte;
  const size_t f = corps.size();
  for (size_t i = 0; i < f;) {
    if (corps.compare(i, 2, "\r\n") == 0) {
      texte += '\n';
      i += 2;
    } else if (corps[i] == '<') {  // colour mark-up; the source's '<' is an entity
      size_t ferme = corps.find('>', i);
      if (ferme == std::string::npos || ferme > f) return "<bad mark-up>";
      i = ferme + 1;
    } else if (corps[i] == '&') {
      bool trouve = false;
      // Each entity ends in ';', so none is a prefix of another and table order doesn't matter.
      for (const EntiteAttendue& e : kEntitesAttendues) {
        std::string_view n(e.texte);
        if (corps.compare(i, n.size(), n) == 0) {
          texte += static_cast<char>(e.octet);
          i += n.size();
          trouve = true;
          break;
        }
      }
      if (!trouve) return "<unknown entity>";
    } else {
      texte += corps[i++];
    }
  }
  return texte;
}

bool SousSanitiseur() {
#if defined(__SANITIZE_ADDRESS__) || defined(__SANITIZE_THREAD__)
  return true;
#elif defined(__has_feature)
#if __has_feature(address_sanitizer) || __has_feature(thread_sanitizer)
  return true;
#else
  return false;
#endif
#else
  return false;
#endif
}

}  // namespace stress

namespace stress {

bool ChaqueSleepCede() {
  return !plateforme::noyau::LireReglages(std::getenv(plateforme::noyau::kVariable)).cession;
}

bool LonguesDemandees() {
  const char* valeur = std::getenv("QUELVAR_LONGUE");
  // Any other value counts as yes, even "00" or "no".
  return valeur != nullptr && *valeur != '\0' && std::string(valeur) != "0";
}

}  // namespace stress
