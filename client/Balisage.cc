#include "client/Balisage.h"

#include <cstdint>
#include <cstring>

namespace {

constexpr int Indice(Nature n) { return static_cast<int>(n); }

constexpr Balisage Polices() {
  Balisage b{};
  b.ouverture[Indice(Nature::Directive)] = kMarquesPolices.directive;
  b.ouverture[Indice(Nature::Commentaire)] = "<font color=#008000>";
  b.ouverture[Indice(Nature::Litteral)] = "<font color=#a31515>";
  b.ouverture[Indice(Nature::Nombre)] = "<font color=#800080>";
  b.mot_cle = kMarquesPolices.mot_cle;
  b.fermeture = kMarquesPolices.fin;
  b.numero_debut = "<font color=#767676 id=L";
  b.numero_milieu = ">";
  b.numero_fin = "</font>";
  return b;
}

constexpr Balisage Classes() {
  Balisage b{};
  b.ouverture[Indice(Nature::Directive)] = kMarquesClasses.directive;
  b.ouverture[Indice(Nature::Commentaire)] = "<span class=\"commentaire\">";
  b.ouverture[Indice(Nature::Litteral)] = "<span class=\"litteral\">";
  b.ouverture[Indice(Nature::Nombre)] = "<span class=\"nombre\">";
  b.mot_cle = kMarquesClasses.mot_cle;
  b.fermeture = kMarquesClasses.fin;
  b.numero_debut = "<span class=\"ligne\" id=\"L";
  b.numero_milieu = "\">";
  b.numero_fin = "</span>";
  return b;
}

constexpr Balisage kPolices = Polices();
constexpr Balisage kClasses = Classes();

// The bytes AssainirHtml5 looks at: 1 for the control characters a page of
// today refuses, 2 for '&', which may start a numeric reference.
constexpr uint8_t Remarquable(unsigned char o) {
  if ((o < 0x20 && o != '\t' && o != '\n' && o != '\f' && o != '\r') || o == 0x7F) return 1;
  return o == '&' ? 2 : 0;
}

struct Remarquables {
  uint8_t de[256];
  constexpr Remarquables() : de() {
    for (int o = 0; o < 256; ++o) de[o] = Remarquable(static_cast<unsigned char>(o));
  }
};
constexpr Remarquables kRemarquables;

bool InterditEnReference(uint32_t point) {
  return (point >= 0x80 && point <= 0x9F) || (point >= 0xFDD0 && point <= 0xFDEF) ||
         (point & 0xFFFE) == 0xFFFE;
}

// The first stretch of html at or after i that AssainirHtml5 replaces:
// its index (html.size() when there is none), its length and the point of
// its replacement.
size_t Prochain(const std::string& html, size_t i, uint8_t cherches, size_t* longueur,
                uint32_t* point) {
  for (; i < html.size(); ++i) {
    const auto o = static_cast<unsigned char>(html[i]);
    if ((kRemarquables.de[o] & cherches) == 0) continue;
    if (o != '&') {
      *longueur = 1;
      *point = o == 0x7F ? 0x2421 : 0x2400 + o;
      return i;
    }
    // A numeric reference "&#N;", as the translators write them.
    size_t k = i + 1;
    if (k == html.size() || html[k] != '#') continue;
    uint32_t n = 0;
    for (++k; k < html.size() && html[k] >= '0' && html[k] <= '9' && n <= 0x10FFFF; ++k) {
      n = n * 10 + static_cast<uint32_t>(html[k] - '0');
    }
    if (k > i + 2 && k < html.size() && html[k] == ';' && InterditEnReference(n)) {
      *longueur = k + 1 - i;
      *point = 0xFFFD;
      return i;
    }
  }
  return html.size();
}

}  // namespace

const Balisage& BalisagePolices() { return kPolices; }
const Balisage& BalisageClasses() { return kClasses; }

size_t FinDuTexteSain(std::string_view source, size_t debut, bool references) {
  // Eight bytes at a time while none of them may need a look: the test of
  // the text before every piece of a page of today, so it must cost next
  // to nothing (docs/PERFORMANCE.md). Each test is exact as a whole: it
  // says whether some byte of the word is of its kind.
  constexpr uint64_t kUns = 0x0101010101010101u;
  constexpr uint64_t kHauts = 0x8080808080808080u;
  const auto zero = [](uint64_t x) { return (x - kUns) & ~x & kHauts; };
  // A byte below n, for n <= 128.
  const auto sous = [](uint64_t x, uint64_t n) { return (x - kUns * n) & ~x & kHauts; };
  // A byte above m and below n, for m, n <= 128.
  const auto entre = [](uint64_t x, uint64_t m, uint64_t n) {
    return (kUns * (127 + n) - (x & kUns * 127)) & ~x & ((x & kUns * 127) + kUns * (127 - m)) &
           kHauts;
  };
  const uint64_t hauts = references ? kHauts : 0;
  size_t i = debut;
  for (; i + 8 <= source.size(); i += 8) {
    uint64_t x;
    std::memcpy(&x, source.data() + i, sizeof x);
    // Below 0x09, 0x0B, 0x0E to 0x1F, 0x7F; from 0x80 with references.
    if ((sous(x, 0x09) | zero(x ^ kUns * 0x0B) | entre(x, 0x0D, 0x20) | zero(x ^ kUns * 0x7F) |
         (x & hauts)) != 0) {
      break;
    }
  }
  for (; i < source.size(); ++i) {
    const auto o = static_cast<unsigned char>(source[i]);
    if ((kRemarquables.de[o] & 1) != 0 || (references && o >= 0x80)) return i;
  }
  return source.size();
}

void AssainirHtml5(std::string& html, bool references) {
  const uint8_t cherches = references ? 3 : 1;
  size_t longueur = 0;
  uint32_t point = 0;
  size_t i = Prochain(html, 0, cherches, &longueur, &point);
  if (i == html.size()) return;
  std::string sain(html, 0, i);
  while (i < html.size()) {
    sain += "&#";
    sain += std::to_string(point);
    sain += ';';
    const size_t suite = i + longueur;
    i = Prochain(html, suite, cherches, &longueur, &point);
    sain.append(html, suite, i - suite);
  }
  html.swap(sain);
}
