// Writing through FluxTexteSortie over a channel in memory: LF to CR LF at
// every block size and way of writing, short writes, and failures.
#include <gtest/gtest.h>

#include <random>
#include <string>
#include <vector>

#include "plateforme/flux/canal_essai.h"
#include "plateforme/flux_texte.h"

namespace {

using essai::CanalEssai;
using essai::TemoinCanal;
using plateforme::FluxTexteSortie;
using namespace std::string_literals;

// One CR goes before each LF whatever precedes it, so "a\r\nb" becomes "a\r\r\nb". A lone CR and
// the 0x1A byte pass unchanged.
std::string EncodageReference(const std::string& texte) {
  std::string brut;
  for (char c : texte) {
    if (c == '\n') brut += '\r';
    brut += c;
  }
  return brut;
}

// The ways differ in how much the stream receives per call: the whole text, one character, or up
// to three. An LF may thus come in the middle of a run, alone, or at the edge of a piece.
enum class Maniere { kUnWrite, kParOctet, kParTrois };

void Ecrire(FluxTexteSortie& flux, const std::string& texte, Maniere maniere) {
  switch (maniere) {
    case Maniere::kUnWrite:
      flux.write(texte.data(), texte.size());
      break;
    case Maniere::kParOctet:
      for (char c : texte) flux.put(c);
      break;
    case Maniere::kParTrois:
      // substr shortens the last piece by itself: seven characters go out as 3, 3 and 1.
      for (size_t i = 0; i < texte.size(); i += 3) flux << texte.substr(i, 3);
      break;
  }
}

struct CasEncodage {
  std::string texte;
  std::string brut;
};

TEST(FluxTexteSortie, EncodeAChaqueTailleDeBloc) {
  const CasEncodage cas_encodage[] = {
      {"", ""},
      {"abc", "abc"},
      {"a\n", "a\r\n"},
      {"\n\n", "\r\n\r\n"},
      {"a\r\nb", "a\r\r\nb"},
      {"\r", "\r"},
      {"\0\xff\n\x1a"s, "\0\xff\r\n\x1a"s},
      {"un\ndeux\ntrois\n", "un\r\ndeux\r\ntrois\r\n"},
      // LFs on either side of 16-byte boundaries, and long runs without.
      {std::string(15, 'a') + "\n" + std::string(16, 'b') + "\n\n" + std::string(40, 'c') + "\n",
       std::string(15, 'a') + "\r\n" + std::string(16, 'b') + "\r\n\r\n" + std::string(40, 'c') +
           "\r\n"},
      {std::string(16, '\n') + std::string(17, 'd'),
       [] {
         // The string constructor can only repeat a single character, so the sixteen CR LF pairs
         // are added in a loop.
         std::string brut;
         for (int i = 0; i < 16; ++i) brut += "\r\n";
         return brut + std::string(17, 'd');
       }()},
  };
  for (const CasEncodage& cas : cas_encodage) {
    ASSERT_EQ(EncodageReference(cas.texte), cas.brut);
    // In a block of one byte a CR LF pair cannot fit, so the CR has to leave before its LF is
    // stored.
    for (size_t taille : {size_t{1}, size_t{2}, size_t{3}, size_t{7}, size_t{1} << 16}) {
      for (Maniere maniere : {Maniere::kUnWrite, Maniere::kParOctet, Maniere::kParTrois}) {
        SCOPED_TRACE(testing::PrintToString(cas.texte) + ", bloc " + std::to_string(taille) +
                     ", maniere " + std::to_string(static_cast<int>(maniere)));
        auto canal = std::make_unique<CanalEssai>();
        auto temoin = canal->temoin();
        FluxTexteSortie flux(std::move(canal), taille);
        Ecrire(flux, cas.texte, maniere);
        // The close comes before the comparison because it pushes out what is left in the block.
        EXPECT_TRUE(flux.Fermer());
        EXPECT_EQ(temoin->ecrit, cas.brut);
        EXPECT_TRUE(temoin->ferme);
      }
    }
  }
}

// Many small writes and one large one, with the channel taking a few bytes
// at a time and interrupted every other call.
TEST(FluxTexteSortie, GrandTexteEcritsCourtsEtEintr) {
  std::mt19937 alea(7);
  std::string texte(300000, 'x');
  // The index stops at 4, the NUL written in the literal. About one character in five is an LF, so
  // the output is some 60000 bytes longer than the text.
  for (char& c : texte) c = "ab\n\r\0"[std::uniform_int_distribution<int>(0, 4)(alea)];
  for (bool un_seul_write : {true, false}) {
    SCOPED_TRACE(un_seul_write ? "un write" : "petits writes");
    auto canal = std::make_unique<CanalEssai>();
    // A full block of 4096 bytes needs at least five writes of up to 1000, so the stream must
    // resume after each short write exactly where it stopped.
    canal->LimiterEcritures(1000).Interrompre();
    auto temoin = canal->temoin();
    FluxTexteSortie flux(std::move(canal), 4096);
    if (un_seul_write) {
      flux.write(texte.data(), texte.size());
    } else {
      for (size_t i = 0; i < texte.size();) {
        // The draw may be 0, which also tests empty writes; the minimum keeps the last piece
        // inside the text.
        size_t n = std::min(texte.size() - i, std::uniform_int_distribution<size_t>(0, 50)(alea));
        flux.write(texte.data() + i, n);
        i += n;
      }
    }
    EXPECT_TRUE(flux.Fermer());
    EXPECT_EQ(temoin->ecrit, EncodageReference(texte));
  }
}

TEST(FluxTexteSortie, EcritParBlocsEntiers) {
  auto canal = std::make_unique<CanalEssai>();
  auto temoin = canal->temoin();
  FluxTexteSortie flux(std::move(canal), 1 << 16);
  for (int i = 0; i < 1000; ++i) flux << "ligne\n";
  // The thousand lines take 7000 bytes once encoded, well under the 65536 of the block.
  EXPECT_EQ(temoin->ecritures, 0u);  // all of it still in the block
  flux.flush();
  EXPECT_EQ(temoin->ecritures, 1u);
  // Each line is six characters long and stored as seven bytes, because its LF gains a CR.
  EXPECT_EQ(temoin->ecrit.size(), 7000u);
}

// The first failing write: the stream turns bad, keeps the error, and
// nothing more reaches the channel.
TEST(FluxTexteSortie, EchecDEcriture) {
  for (bool par_flush : {true, false}) {
    SCOPED_TRACE(par_flush ? "au flush" : "a la fermeture");
    auto canal = std::make_unique<CanalEssai>();
    canal->EchouerEcritureApres(10, ENOSPC);
    auto temoin = canal->temoin();
    FluxTexteSortie flux(std::move(canal), 4);
    // Encoded, this is 18 bytes. The channel takes the first ten, "0123", CR, LF and "5678", then
    // refuses the rest.
    flux << "0123\n5678\nabcd\n";
    EXPECT_TRUE(flux.bad());  // the block filled and could not all be written
    if (par_flush) {
      // clear() resets only the stream's state bits. The flush must turn it bad again, which
      // requires the failure to be remembered in the layer below.
      flux.clear();
      flux.flush();
      EXPECT_TRUE(flux.bad());
    }
    EXPECT_FALSE(flux.Fermer());
    EXPECT_EQ(flux.Erreur(), ENOSPC);
    EXPECT_EQ(temoin->ecrit, "0123\r\n5678");
    // The channel is closed even after a failed write, so an error does not leave it open.
    EXPECT_TRUE(temoin->ferme);
  }
}

TEST(FluxTexteSortie, EchecAuFlushDesDerniersOctets) {
  auto canal = std::make_unique<CanalEssai>();
  canal->EchouerEcritureApres(0, EIO);
  FluxTexteSortie flux(std::move(canal));
  flux << "tient dans le bloc\n";
  // Nothing has reached the channel yet, so the stream is still good although the very first byte
  // will be refused.
  EXPECT_TRUE(flux.good());
  flux.flush();
  EXPECT_TRUE(flux.bad());
  EXPECT_EQ(flux.Erreur(), EIO);
}

TEST(FluxTexteSortie, EchecALaFermetureDuCanal) {
  auto canal = std::make_unique<CanalEssai>();
  canal->EchouerFermeture(EIO);
  auto temoin = canal->temoin();
  FluxTexteSortie flux(std::move(canal));
  flux << "a\n";
  // Every byte was written and the close alone fails; the caller learns of it only through this
  // result and Erreur().
  EXPECT_FALSE(flux.Fermer());
  EXPECT_EQ(flux.Erreur(), EIO);
  EXPECT_EQ(temoin->ecrit, "a\r\n");
}

TEST(FluxTexteSortie, NonOuvertEchoue) {
  FluxTexteSortie flux;
  EXPECT_FALSE(flux.EstOuvert());
  flux << "perdu\n";
  flux.flush();
  // Text sent to an unopened stream must not vanish silently: the stream turns bad and Fermer
  // reports failure too.
  EXPECT_TRUE(flux.bad());
  EXPECT_EQ(flux.Erreur(), EBADF);
  EXPECT_FALSE(flux.Fermer());
}

TEST(FluxTexteSortie, LaDestructionEcritCeQuiReste) {
  auto canal = std::make_unique<CanalEssai>();
  auto temoin = canal->temoin();
  {
    // The inner scope ends the stream's life without a call to Fermer. A destructor returns
    // nothing, so code that needs to know whether the last write worked has to call Fermer itself.
    FluxTexteSortie flux(std::move(canal));
    flux << "reste\n";
  }
  // The witness is read after the stream and its channel are gone, so it has to outlive both.
  EXPECT_EQ(temoin->ecrit, "reste\r\n");
  EXPECT_TRUE(temoin->ferme);
}

}  // namespace
