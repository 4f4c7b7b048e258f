/*
 * Wraps highlighted tokens in links and works out relative page addresses. Decorer must see the
 * tokens in text order: it keeps its place between calls in suivant_ and ouvert_, so a link may
 * span several tokens. UrlRelative drops the folders both paths share, climbs out of the rest and
 * escapes what remains with EchapperUrl.
 */
#include "client/LiensPage.h"

#include "client/OuvertureSansLien.h"

void LiensPage::Decorer(uint64_t debut, uint64_t fin, std::string& html) {
  if (debut == fin || suivant_ == liens_.size()) return;
  const LienPage& lien = liens_[suivant_];
  if (!ouvert_) {
    // A name the tokens have passed without one starting in it cannot be
    // linked any more.
    if (lien.debut < debut) {
      suivant_ = liens_.size();
      return;
    }
    if (lien.debut >= fin) return;
    html.insert(0, "<a href=\"" + lien.url + "\">");
    ouvert_ = true;
  }
  // One token can both open and close a link: for a name from 10 to 15, a token from 8 to 16 does
  // both, while 10 to 12 opens it and 12 to 16 closes it.
  if (lien.fin <= fin) {
    html.append("</a>");
    ouvert_ = false;
    ++suivant_;
  }
}

std::string EchapperUrl(std::string_view chemin) {
  static const char kChiffres[] = "0123456789ABCDEF";
  std::string url;
  url.reserve(chemin.size());
  for (char c : chemin) {
    // Unsigned, since a negative char would index kChiffres out of range; byte 0xE9 gives %E9.
    const auto octet = static_cast<unsigned char>(c);
    if ((octet >= 'a' && octet <= 'z') || (octet >= 'A' && octet <= 'Z') ||
        (octet >= '0' && octet <= '9') || c == '-' || c == '.' || c == '_' || c == '~' ||
        c == '/') {
      url.push_back(c);
    } else {
      url.push_back('%');
      url.push_back(kChiffres[octet >> 4]);
      url.push_back(kChiffres[octet & 0xF]);
    }
  }
  return url;
}

std::string UrlRelative(std::string_view depuis, std::string_view vers) {
  std::string_view de = RepertoireDe(depuis);
  std::string_view a = vers;
  // The directories the two share, whole components only.
  for (;;) {
    const size_t barre_de = de.find('/');
    const size_t barre_a = a.find('/');
    // The last component of a is the file, so it is not matched with a folder. From a/b/x.cc to
    // a/c/y.h, de ends as b and a as c/y.h, giving ../c/y.h.html.
    if (barre_a == std::string_view::npos) break;
    const std::string_view premier_de = de.substr(0, barre_de);
    if (de.empty() || premier_de != a.substr(0, barre_a)) break;
    de = barre_de == std::string_view::npos ? std::string_view() : de.substr(barre_de + 1);
    a = a.substr(barre_a + 1);
  }
  std::string url;
  if (!de.empty()) {
    url = "../";
    for (char c : de) {
      if (c == '/') url += "../";
    }
  }
  url += EchapperUrl(a);
  url += ".html";
  return url;
}
