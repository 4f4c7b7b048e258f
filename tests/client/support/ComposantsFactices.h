// In-process stand-ins for the two components, for tests of the highlighter
// and the processing loop: the same answers as the server's (the 46 keywords,
// the byte table), plus a record of the calls and hooks to change answers.
//
// Live on the test's stack; reference counts are not tracked. Used from one
// thread at a time.
#ifndef TESTS_CLIENT_SUPPORT_COMPOSANTS_FACTICES_H_
#define TESTS_CLIENT_SUPPORT_COMPOSANTS_FACTICES_H_

#include <cstring>
#include <functional>
#include <set>
#include <string>
#include <vector>

#include "shared/contrat.h"

namespace essai {

class ValidateurFactice : public IValidationMotsCles {
 public:
  HRESULT STDMETHODCALLTYPE QueryInterface(REFIID, void** sortie) override {
    *sortie = this;
    return S_OK;
  }
  ULONG STDMETHODCALLTYPE AddRef() override { return 2; }
  ULONG STDMETHODCALLTYPE Release() override { return 1; }
  HRESULT STDMETHODCALLTYPE EstMotCle(const char* mot, BYTE* trouve) override {
    demandes.emplace_back(mot);
    if (apres_appel) apres_appel();
    *trouve = MotsCles().count(mot) ? 1 : 0;
    return S_OK;
  }

  static const std::set<std::string>& MotsCles() {
    static const std::set<std::string> mots = {
        "if",       "else",        "goto",         "switch",     "do",
        "while",    "for",         "public",       "private",    "protected",
        "const",    "volatile",    "extern",       "static",     "struct",
        "class",    "enum",        "union",        "signed",     "unsigned",
        "char",     "wchar_t",     "bool",         "short",      "int",
        "long",     "float",       "double",       "void",       "true",
        "false",    "static_cast", "dynamic_cast", "const_cast", "reinterpret_cast",
        "new",      "delete",      "return",       "try",        "throw",
        "operator", "using",       "namespace",    "template",   "typename",
        "typedef"};
    return mots;
  }

  std::vector<std::string> demandes;  // every word asked, in order
  std::function<void()> apres_appel;  // called after each call is recorded
};

class TraducteurFactice : public ITraductionAsciiHtml {
 public:
  HRESULT STDMETHODCALLTYPE QueryInterface(REFIID, void** sortie) override {
    *sortie = this;
    return S_OK;
  }
  ULONG STDMETHODCALLTYPE AddRef() override { return 2; }
  ULONG STDMETHODCALLTYPE Release() override { return 1; }
  HRESULT STDMETHODCALLTYPE Traduire(BYTE octet, TexteHtml* texte) override {
    octets.push_back(static_cast<char>(octet));
    if (apres_appel) apres_appel();
    const std::string& t = Table()[octet];
    std::memcpy(texte->caracteres, t.data(), t.size());
    texte->longueur = static_cast<DWORD>(t.size());
    return S_OK;
  }

  // The server's byte table: ASCII as itself, entities for < > & and the
  // guillemets and French accented letters, nothing for other high bytes.
  static const std::vector<std::string>& Table() {
    static const std::vector<std::string> table = [] {
      std::vector<std::string> t(256);
      for (int b = 0; b < 128; ++b) t[b] = std::string(1, static_cast<char>(b));
      const std::pair<int, const char*> entites[] = {
          {60, "&lt;"},     {62, "&gt;"},      {171, "&laquo;"},  {187, "&raquo;"},
          {38, "&amp;"},    {233, "&eacute;"}, {232, "&egrave;"}, {235, "&euml;"},
          {234, "&ecirc;"}, {224, "&agrave;"}, {226, "&acirc;"},  {239, "&iuml;"},
          {238, "&icirc;"}, {244, "&ocirc;"},  {231, "&ccedil;"}, {251, "&ucirc;"},
          {252, "&uuml;"},  {201, "&Eacute;"}, {200, "&Egrave;"}, {203, "&Euml;"},
          {202, "&Ecirc;"}, {192, "&Agrave;"}, {194, "&Acirc;"},  {207, "&Iuml;"},
          {206, "&Icirc;"}, {212, "&Ocirc;"},  {199, "&Ccedil;"}, {219, "&Ucirc;"},
          {220, "&Uuml;"}};
      for (auto [b, texte] : entites) t[b] = texte;
      return t;
    }();
    return table;
  }

  std::string octets;                 // every byte passed, in order
  std::function<void()> apres_appel;  // called after each call is recorded
};

}  // namespace essai

#endif  // TESTS_CLIENT_SUPPORT_COMPOSANTS_FACTICES_H_
