/*
 * Fills each byte's text as a string, then derives the compact copies from the finished strings;
 * Publier exposes the module-wide table's copies through an atomic pointer, which the destructor
 * clears.
 */
#include "server/TableEntites.h"

#include <cstring>

#include "bibliothèques/src/ObjetDuModule.h"

std::atomic<const TableEntites::Compacte*> TableEntites::publies_{nullptr};

TableEntites::TableEntites() {
  for (int b = 0; b < 128; ++b) textes[b].push_back(static_cast<char>(b));
  struct Remplacement {
    unsigned char octet;
    const char* texte;
  };
  static const Remplacement kRemplacements[] = {
      {60, "&lt;"},      {62, "&gt;"},      {171, "&laquo;"},  {187, "&raquo;"},  {38, "&amp;"},
      {233, "&eacute;"}, {232, "&egrave;"}, {235, "&euml;"},   {234, "&ecirc;"},  {224, "&agrave;"},
      {226, "&acirc;"},  {239, "&iuml;"},   {238, "&icirc;"},  {244, "&ocirc;"},  {231, "&ccedil;"},
      {251, "&ucirc;"},  {252, "&uuml;"},   {201, "&Eacute;"}, {200, "&Egrave;"}, {203, "&Euml;"},
      {202, "&Ecirc;"},  {192, "&Agrave;"}, {194, "&Acirc;"},  {207, "&Iuml;"},   {206, "&Icirc;"},
      {212, "&Ocirc;"},  {199, "&Ccedil;"}, {219, "&Ucirc;"},  {220, "&Uuml;"}};
  // Must follow the ASCII fill, whose one-byte texts it overwrites for 38, 60 and 62: 38 goes from
  // "&" to "&amp;".
  for (const Remplacement& r : kRemplacements) textes[r.octet] = r.texte;

  for (size_t b = 0; b < textes.size(); ++b) {
    Compacte& c = compactes[b];
    c.longueur = static_cast<uint32_t>(textes[b].size());
    // "&eacute;" takes exactly the 8 bytes, with no NUL after it; the test keeps a longer text
    // from overrunning octets.
    if (c.compacte()) std::memcpy(c.octets, textes[b].data(), textes[b].size());
  }
}

const TableEntites& TableEntites::Publier() {
  const TableEntites& table = ObjetDuModule<TableEntites>::Instance();
  // Pairs with the acquire load in CompactesPublies: a thread that sees the pointer also sees the
  // filled entries.
  publies_.store(table.compactes.data(), std::memory_order_release);
  return table;
}

TableEntites::~TableEntites() {
  // Only the published table withdraws its texts; another one (a test's)
  // leaves them alone.
  const Compacte* nous = compactes.data();
  publies_.compare_exchange_strong(nous, nullptr, std::memory_order_acq_rel);
}
