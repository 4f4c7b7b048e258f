// In-process stand-ins for the components, for tests of the highlighter
// and the processing loop: the same answers as the servers' (the 46 keywords
// or C++23's, the byte table, the characters' rule), plus a record of the calls and hooks
// to change answers.
//
// Live on the test's stack; reference counts are not tracked (NonCompte).
// Used from one thread at a time.
#ifndef TESTS_CLIENT_SUPPORT_COMPOSANTS_FACTICES_H_
#define TESTS_CLIENT_SUPPORT_COMPOSANTS_FACTICES_H_

#include <cstdint>
#include <cstring>
#include <functional>
#include <iterator>
#include <set>
#include <string>
#include <vector>

#include "shared/contrat.h"
#include "support/EntitesAttendues.h"
#include "support/InconnuFactice.h"
#include "support/MotsClesAttendus.h"
#include "support/MotsClesCpp23Attendus.h"

namespace essai {

// Writes t into the caller's record as a translator answers. REQUIRES:
// t.size() <= 64.
inline HRESULT Ecrire(const std::string& t, TexteHtml* texte) {
  std::memcpy(texte->caracteres, t.data(), t.size());
  texte->longueur = static_cast<DWORD>(t.size());
  return S_OK;
}

// Oustrane's validator by default, or with MotsClesCpp23() the validator
// of C++23's keywords.
class ValidateurFactice : public NonCompte<IValidationMotsCles> {
 public:
  explicit ValidateurFactice(const std::set<std::string>& mots = MotsCles()) : mots(mots) {}

  HRESULT STDMETHODCALLTYPE EstMotCle(const char* mot, BYTE* trouve) override {
    demandes.emplace_back(mot);
    if (apres_appel) apres_appel();
    *trouve = mots.count(mot) ? 1 : 0;
    return S_OK;
  }

  // The keywords, from the tests' own copies of the lists.
  static const std::set<std::string>& MotsCles() {
    static const std::set<std::string> mots(std::begin(kMotsClesAttendus),
                                            std::end(kMotsClesAttendus));
    return mots;
  }
  static const std::set<std::string>& MotsClesCpp23() {
    static const std::set<std::string> mots(std::begin(kMotsClesCpp23Attendus),
                                            std::end(kMotsClesCpp23Attendus));
    return mots;
  }

  const std::set<std::string>& mots;

  std::vector<std::string> demandes;  // every word asked, in order
  std::function<void()> apres_appel;  // called after each call is recorded
};

class TraducteurFactice : public NonCompte<ITraductionAsciiHtml> {
 public:
  HRESULT STDMETHODCALLTYPE Traduire(BYTE octet, TexteHtml* texte) override {
    octets.push_back(static_cast<char>(octet));
    if (apres_appel) apres_appel();
    return Ecrire(Table()[octet], texte);
  }

  // The byte table, from the tests' own copy of it: ASCII as itself, the
  // entities, nothing for other high bytes.
  static const std::vector<std::string>& Table() {
    static const std::vector<std::string> table = [] {
      std::vector<std::string> t(256);
      for (int b = 0; b < 128; ++b) t[b] = std::string(1, static_cast<char>(b));
      for (const EntiteAttendue& e : kEntitesAttendues) t[e.octet] = e.texte;
      return t;
    }();
    return table;
  }

  std::string octets;                 // every byte passed, in order
  std::function<void()> apres_appel;  // called after each call is recorded
};

// The translator of characters as its contract words it: below U+0080 the
// byte table's text, from U+0080 the byte table's entity for the
// character's Windows-1252 byte where it has one, else "&#N;"; surrogates
// and points above U+10FFFF refused.
class TraducteurUnicodeFactice : public NonCompte<ITraductionUnicodeHtml> {
 public:
  HRESULT STDMETHODCALLTYPE Traduire(DWORD point, TexteHtml* texte) override {
    points.push_back(point);
    if (texte == nullptr || point > 0x10FFFF || (point >= 0xD800 && point <= 0xDFFF)) {
      return E_INVALIDARG;
    }
    return Ecrire(Texte(point), texte);
  }

  // The text of a valid point, by the rule above.
  static std::string Texte(uint32_t point) {
    if (point < 0x80) return TraducteurFactice::Table()[point];
    const int octet = OctetWindows1252(point);
    if (octet >= 0 && !TraducteurFactice::Table()[octet].empty()) {
      return TraducteurFactice::Table()[octet];
    }
    return "&#" + std::to_string(point) + ";";
  }

  // The Windows-1252 byte of a point from U+0080, or -1 when it has none.
  static int OctetWindows1252(uint32_t point) {
    if (point >= 0xA0 && point <= 0xFF) return static_cast<int>(point);
    for (int octet = 0x80; octet < 0xA0; ++octet) {
      if (PointWindows1252(static_cast<uint8_t>(octet)) == point) return octet;
    }
    return -1;
  }

  // The character of a Windows-1252 byte, as the WHATWG standard decodes
  // it (the five unassigned bytes as the C1 control of the same value).
  static uint32_t PointWindows1252(uint8_t octet) {
    static const uint32_t de_80_a_9f[32] = {
        0x20AC, 0x0081, 0x201A, 0x0192, 0x201E, 0x2026, 0x2020, 0x2021, 0x02C6, 0x2030, 0x0160,
        0x2039, 0x0152, 0x008D, 0x017D, 0x008F, 0x0090, 0x2018, 0x2019, 0x201C, 0x201D, 0x2022,
        0x2013, 0x2014, 0x02DC, 0x2122, 0x0161, 0x203A, 0x0153, 0x009D, 0x017E, 0x0178};
    return octet >= 0x80 && octet < 0xA0 ? de_80_a_9f[octet - 0x80] : octet;
  }

  std::vector<uint32_t> points;  // every point passed, in order
};

}  // namespace essai

#endif  // TESTS_CLIENT_SUPPORT_COMPOSANTS_FACTICES_H_
