/*
 * Converts identifiers to and from their braced text. Writing is a single formatted print; reading
 * first checks the shape of the whole text, then converts the digit groups by fixed position, and
 * stores the result only at the end.
 */
#include "com/texte_guid.h"

#include <cstdio>

namespace plateforme::com {

std::string TexteGuid(const GUID& g) {
  char texte[kLongueurTexteGuid + 1];
  // Zero padding keeps each group at full width, so the length is constant: IID_IClassFactory
  // gives {00000001-0000-0000-C000-000000000046}.
  std::snprintf(texte, sizeof texte, "{%08X-%04X-%04X-%02X%02X-%02X%02X%02X%02X%02X%02X}",
                static_cast<unsigned>(g.Data1), g.Data2, g.Data3, g.Data4[0], g.Data4[1],
                g.Data4[2], g.Data4[3], g.Data4[4], g.Data4[5], g.Data4[6], g.Data4[7]);
  return std::string(texte, kLongueurTexteGuid);
}

namespace {

int ValeurHexa(char16_t c) {
  if (c >= u'0' && c <= u'9') return c - u'0';
  if (c >= u'A' && c <= u'F') return c - u'A' + 10;
  if (c >= u'a' && c <= u'f') return c - u'a' + 10;
  return -1;
}

// Reads `chiffres` hexadecimal digits at texte[debut...].
bool LireHexa(const char16_t* texte, int debut, int chiffres, uint32_t* valeur) {
  uint32_t v = 0;
  for (int i = 0; i < chiffres; ++i) {
    int chiffre = ValeurHexa(texte[debut + i]);
    if (chiffre < 0) return false;
    // Each digit moves the earlier ones up four bits: "C0" gives 12, then 12 * 16 + 0 = 192. Eight
    // digits fill the 32 bits exactly.
    v = (v << 4) | static_cast<uint32_t>(chiffre);
  }
  *valeur = v;
  return true;
}

}  // namespace

bool LireTexteGuid(const char16_t* texte, GUID* guid) {
  // Stops at the first character out of place, so a shorter text never
  // makes the reader run past its terminator.
  for (int i = 0; i < kLongueurTexteGuid; ++i) {
    char16_t c = texte[i];
    bool attendu;
    if (i == 0) {
      attendu = c == u'{';
    } else if (i == kLongueurTexteGuid - 1) {
      attendu = c == u'}';
    } else if (i == 9 || i == 14 || i == 19 || i == 24) {
      attendu = c == u'-';
    } else {
      attendu = ValeurHexa(c) >= 0;
    }
    if (!attendu) return false;
  }
  // Refuses anything after the closing brace.
  if (texte[kLongueurTexteGuid] != u'\0') return false;
  GUID lu;
  uint32_t v = 0;
  // The results of LireHexa can be ignored, since the loop above has already checked every digit.
  LireHexa(texte, 1, 8, &v);
  lu.Data1 = v;
  LireHexa(texte, 10, 4, &v);
  lu.Data2 = static_cast<uint16_t>(v);
  LireHexa(texte, 15, 4, &v);
  lu.Data3 = static_cast<uint16_t>(v);
  // Offsets of the byte pairs; the jump from 22 to 25 steps over the dash at 24.
  const int positions[8] = {20, 22, 25, 27, 29, 31, 33, 35};
  for (int i = 0; i < 8; ++i) {
    LireHexa(texte, positions[i], 2, &v);
    lu.Data4[i] = static_cast<uint8_t>(v);
  }
  *guid = lu;
  return true;
}

}  // namespace plateforme::com
