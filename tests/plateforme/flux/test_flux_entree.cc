// Reading through FluxTexteEntree over a channel in memory: the decoding at
// every block boundary, getline, and the failures of the channel.
#include <gtest/gtest.h>

#include <iterator>
#include <random>
#include <string>
#include <vector>

#include "plateforme/flux/canal_essai.h"
#include "plateforme/flux_texte.h"

namespace {

using essai::CanalEssai;
using plateforme::FluxTexteEntree;
using namespace std::string_literals;

// Block sizes chosen for where they cut a CR LF pair. Size 1 splits each pair across two reads, 7
// cuts after the CR of "abcdef\r\n", and 65536 cuts after the CR that follows 65535 letters. The
// stream has to remember a pending CR from one block to the next to pass at all of them.
const std::vector<size_t> kTaillesBloc = {1, 2, 3, 7, 1 << 16};

// The decoding done in one piece, one byte at a time, as the stream must
// behave whatever its blocks.
std::string DecodageReference(const std::string& brut) {
  // A CR is dropped only when the very next byte is LF, so "a\r\r\nb" keeps its first CR and gives
  // "a\r\nb". A CR at the end or just before 0x1A has no LF after it and stays: "ab\r\x1a\n" gives
  // "ab\r".
  std::string texte;
  for (size_t i = 0; i < brut.size(); ++i) {
    if (brut[i] == '\x1a') break;
    if (brut[i] == '\r' && i + 1 < brut.size() && brut[i + 1] == '\n') continue;
    texte += brut[i];
  }
  return texte;
}

// Where the stream must say that a 0x1A cut the text: the first one's
// offset, unless it is the last byte.
off_t PositionReference(const std::string& brut) {
  // With "ab\x1a" the mark is at 2 and 2 + 1 is the size, so the answer is -1; with "ab\x1a\x1a"
  // it is 2, since a byte follows the first mark. Offsets count raw bytes, before any CR is
  // removed.
  const size_t marque = brut.find('\x1a');
  return marque == std::string::npos || marque + 1 == brut.size() ? -1 : static_cast<off_t>(marque);
}

// The stream takes ownership of the channel, so a test that needs the channel's witness or a
// planned failure builds the channel itself. With blocs empty, the channel fills each request as
// far as its data allow.
std::unique_ptr<FluxTexteEntree> Flux(const std::string& brut, size_t taille_bloc,
                                      std::vector<size_t> blocs = {}) {
  return std::make_unique<FluxTexteEntree>(std::make_unique<CanalEssai>(brut, std::move(blocs)),
                                           taille_bloc);
}

// The iterators take bytes straight from the stream buffer, so whitespace is kept and reaching the
// end does not itself set eofbit.
std::string LireParOctets(FluxTexteEntree& flux) {
  return std::string(std::istreambuf_iterator<char>(flux), std::istreambuf_iterator<char>());
}

// The last read usually comes up short and sets failbit, yet its bytes count, hence the test on
// gcount(). Seven bytes read by 5 give 5, then 2 with the stream failed, then 0, which ends the
// loop. morceau must not be 0: such a read succeeds without advancing.
std::string LireParMorceaux(FluxTexteEntree& flux, size_t morceau) {
  std::string texte;
  std::vector<char> tampon(morceau);
  while (flux.read(tampon.data(), morceau) || flux.gcount() > 0) {
    texte.append(tampon.data(), flux.gcount());
  }
  return texte;
}

struct CasDecodage {
  const char* nom;
  std::string brut;
  std::string texte;
};

// Some literals are split after \x1a because a hex escape swallows every hex digit that follows,
// and c, d, a and b are such digits. The last case needs the s suffix, or its strings would stop
// at the first NUL.
const CasDecodage kCasDecodage[] = {
    {"vide", "", ""},
    {"lf seuls", "a\nb\n", "a\nb\n"},
    {"cr lf", "ab\r\ncd\r\n", "ab\ncd\n"},
    {"cr lf coupe au septieme octet", "abcdef\r\nxyz", "abcdef\nxyz"},
    {"cr lf a la frontiere de 64 Kio", std::string(65535, 'a') + "\r\nb",
     std::string(65535, 'a') + "\nb"},
    {"cr lf seul", "\r\n", "\n"},
    {"cr lf repetes", "\r\n\r\n\r\n", "\n\n\n"},
    {"cr cr lf", "a\r\r\nb", "a\r\nb"},
    {"cr au milieu", "a\rb", "a\rb"},
    {"cr final", "ab\r", "ab\r"},
    {"cr seul", "\r", "\r"},
    {"deux cr finaux", "\r\r", "\r\r"},
    {"lf cr", "\n\r", "\n\r"},
    {"1a au milieu",
     "ab\x1a"
     "cd\r\n",
     "ab"},
    {"1a a la fin", "ab\r\n\x1a", "ab\n"},
    {"1a en tete",
     "\x1a"
     "abc",
     ""},
    {"cr puis 1a", "ab\r\x1a\n", "ab\r"},
    {"1a final apres un autre", "ab\x1a\x1a", "ab"},
    {"1a seul", "\x1a", ""},
    {"nul et octets hauts", "\0\xff\x80\r\n\xe9\0"s, "\0\xff\x80\n\xe9\0"s},
};

TEST(FluxTexteEntree, DecodeAChaqueTailleDeBloc) {
  for (const CasDecodage& cas : kCasDecodage) {
    // Checks the reference decoder against the handwritten results first, since the random test
    // below has nothing else to compare with.
    ASSERT_EQ(DecodageReference(cas.brut), cas.texte) << cas.nom;
    for (size_t taille : kTaillesBloc) {
      SCOPED_TRACE(std::string(cas.nom) + ", bloc " + std::to_string(taille));
      auto flux = Flux(cas.brut, taille);
      EXPECT_EQ(LireParOctets(*flux), cas.texte);
      EXPECT_EQ(flux->PositionFinTexte(), PositionReference(cas.brut));
      // A stream is consumed by one pass, so each way of reading gets a new one. Requests of 5
      // bytes end at other places than the blocks do, and 1 << 17 exceeds the longest text, so one
      // request must gather several blocks.
      EXPECT_EQ(LireParMorceaux(*Flux(cas.brut, taille), 5), cas.texte);
      EXPECT_EQ(LireParMorceaux(*Flux(cas.brut, taille), 1 << 17), cas.texte);
    }
  }
}

// In blocks of 2, the mark arrives together with the "c" after it, so that byte is already in
// memory when the text ends and must still be withheld.
TEST(FluxTexteEntree, RienNePasseApresLaMarqueDeFin) {
  auto flux = Flux(
      "ab\x1a"
      "cd\ne\n",
      2);
  EXPECT_EQ(LireParOctets(*flux), "ab");
  // Clears any state left by the first pass, so that get() asks the buffer again instead of
  // failing on an old flag.
  flux->clear();
  EXPECT_EQ(flux->get(), std::char_traits<char>::eof());
  EXPECT_FALSE(flux->bad());
}

// A 0x1A that ends a block is told from the file's last byte by one more
// read, of one byte; a failure of that read cannot say there is nothing
// more, and is no failure of the text before the mark.
TEST(FluxTexteEntree, MarqueEnFinDeBlocLueUneFoisDePlus) {
  const struct {
    const char* nom;
    std::string brut;
    size_t echec;  // reads fail from this offset on
    off_t position;
  } cas[] = {
      {"derniere", "ab\x1a", SIZE_MAX, -1},
      {"suivie au bloc suivant",
       "ab\x1a"
       "c",
       SIZE_MAX, 2},
      {"lecture suivante en echec",
       "ab\x1a"
       "c",
       3, 2},
  };
  for (const auto& c : cas) {
    SCOPED_TRACE(c.nom);
    auto canal = std::make_unique<CanalEssai>(c.brut);
    canal->EchouerLectureA(c.echec, EIO);
    // Taken before the move: afterwards the stream owns the channel and the test can reach only
    // the witness.
    auto temoin = canal->temoin();
    // A block of 3 is filled exactly by "ab\x1a", which leaves the mark as its last byte.
    FluxTexteEntree flux(std::move(canal), 3);
    EXPECT_EQ(LireParOctets(flux), "ab");
    EXPECT_EQ(flux.PositionFinTexte(), c.position);
    // One read for the block and one to look past the mark, whether that second read finds the
    // end, a byte or EIO.
    EXPECT_EQ(temoin->lectures, 2u);
    EXPECT_FALSE(flux.bad());
    EXPECT_EQ(flux.Erreur(), 0);
  }
}

struct CasLignes {
  std::string brut;
  std::vector<std::string> lignes;
};

TEST(FluxTexteEntree, GetlineDonneLesLignes) {
  const CasLignes cas_lignes[] = {
      {"", {}},
      {"\n\n", {"", ""}},
      {"une\r\n", {"une"}},
      {"un\r\ndeux\n\r\ntrois\rx\r\n\nquatre", {"un", "deux", "", "trois\rx", "", "quatre"}},
      {"fin sans lf\r", {"fin sans lf\r"}},
      {"a\r\r\nb\r\n", {"a\r", "b"}},
      {"a\nb\x1a\nc\n", {"a", "b"}},
  };
  for (const CasLignes& cas : cas_lignes) {
    for (size_t taille : kTaillesBloc) {
      SCOPED_TRACE(testing::PrintToString(cas.brut) + ", bloc " + std::to_string(taille));
      auto flux = Flux(cas.brut, taille);
      std::vector<std::string> lignes;
      // A last line without LF sets eofbit but still succeeds, so "quatre" is kept; the next call
      // extracts nothing and ends the loop.
      for (std::string ligne; std::getline(*flux, ligne);) lignes.push_back(ligne);
      EXPECT_EQ(lignes, cas.lignes);
      EXPECT_TRUE(flux->eof());
      EXPECT_FALSE(flux->bad());
      EXPECT_EQ(flux->Erreur(), 0);
    }
  }
}

// Random bytes rich in CR, LF and 0x1A, cut in random blocks by the stream
// and by the channel, against the one-piece decoding.
TEST(FluxTexteEntree, ProprieteBlocsAleatoires) {
  // The fixed seed repeats the same draws from run to run, so a failure can be reproduced.
  std::mt19937 alea(20240611);
  // Repeated entries weight the draw towards CR and LF. The mark must stay last, because the draw
  // leaves it out by lowering the top index.
  const char alphabet[] = {'\r', '\r', '\r', '\n', '\n', 'a', '\0', '\xff', '\x1a'};
  for (int essai = 0; essai < 400; ++essai) {
    std::string brut(std::uniform_int_distribution<size_t>(0, 300)(alea), '\0');
    bool avec_marque = essai % 4 == 0;
    for (char& c : brut) {
      // The top index is 8 when the mark is allowed and 7 otherwise. Three strings in four thus
      // have no mark and are decoded to their end.
      c = alphabet[std::uniform_int_distribution<size_t>(0,
                                                         sizeof alphabet - 1 - !avec_marque)(alea)];
    }
    size_t taille = std::uniform_int_distribution<size_t>(1, 40)(alea);
    std::vector<size_t> blocs(std::uniform_int_distribution<size_t>(1, 5)(alea));
    // Sizes start at 1 because a read of 0 bytes would pass for the end of the data.
    for (size_t& b : blocs) b = std::uniform_int_distribution<size_t>(1, 9)(alea);
    SCOPED_TRACE(testing::PrintToString(brut) + ", bloc " + std::to_string(taille));
    auto flux = Flux(brut, taille, blocs);
    EXPECT_EQ(LireParOctets(*flux), DecodageReference(brut));
    EXPECT_EQ(flux->PositionFinTexte(), PositionReference(brut));
  }
}

TEST(FluxTexteEntree, LitParBlocsEntiers) {
  auto canal = std::make_unique<CanalEssai>(std::string(1000, 'x'));
  auto temoin = canal->temoin();
  FluxTexteEntree flux(std::move(canal), 64);
  EXPECT_EQ(LireParOctets(flux).size(), 1000u);
  // 1000 / 64 is 15 full blocks, or 960 bytes; a sixteenth read brings the other 40, and only a
  // read of 0 bytes shows the end.
  EXPECT_EQ(temoin->lectures, 1000u / 64 + 1 + 1);  // 16 blocks, then the end
}

TEST(FluxTexteEntree, ReprendApresEintr) {
  const std::string brut = "un\r\ndeux\r\ntrois";
  for (size_t taille : kTaillesBloc) {
    auto canal = std::make_unique<CanalEssai>(brut);
    // The channel fails its first call and then every second one, so each read that succeeds comes
    // after an EINTR.
    canal->Interrompre();
    FluxTexteEntree flux(std::move(canal), taille);
    EXPECT_EQ(LireParOctets(flux), DecodageReference(brut));
    EXPECT_FALSE(flux.bad());
    EXPECT_EQ(flux.Erreur(), 0);
  }
}

// A read error in the middle: the lines before it are delivered, then the
// stream is bad and keeps the channel's error.
TEST(FluxTexteEntree, EchecDeLectureAuMilieu) {
  const std::string brut = "un\r\ndeux\r\ntrois\r\n";
  struct Cas {
    size_t position;
    std::vector<std::string> lignes;
  };
  // The LF of "un" is at offset 3, so a failure there loses the line and one at 4 delivers it. At
  // 7, "deu" has been read but is not given as a line, unlike an unfinished line at a normal end
  // of file.
  const Cas cas_echec[] = {{0, {}}, {3, {}}, {4, {"un"}}, {7, {"un"}}, {10, {"un", "deux"}}};
  for (const Cas& cas : cas_echec) {
    for (size_t taille : {size_t{1}, size_t{3}, size_t{1} << 16}) {
      SCOPED_TRACE("position " + std::to_string(cas.position) + ", bloc " + std::to_string(taille));
      auto canal = std::make_unique<CanalEssai>(brut);
      canal->EchouerLectureA(cas.position, EIO);
      FluxTexteEntree flux(std::move(canal), taille);
      std::vector<std::string> lignes;
      for (std::string ligne; std::getline(flux, ligne);) lignes.push_back(ligne);
      EXPECT_EQ(lignes, cas.lignes);
      EXPECT_TRUE(flux.bad());
      EXPECT_EQ(flux.Erreur(), EIO);
      // Nothing more comes, and the first error stays.
      flux.clear();
      // Clearing the flags does not restart the reading: the buffer itself must remember that it
      // failed.
      EXPECT_EQ(flux.get(), std::char_traits<char>::eof());
      EXPECT_EQ(flux.Erreur(), EIO);
    }
  }
}

TEST(FluxTexteEntree, EchecDeLectureLeveSiDemande) {
  auto canal = std::make_unique<CanalEssai>("un\ndeux\n");
  // Five bytes cover "un\n" and "de", so the first getline succeeds and the second meets the
  // failure in mid-line.
  canal->EchouerLectureA(5, EIO);
  FluxTexteEntree flux(std::move(canal), 2);
  flux.exceptions(std::ios::badbit);
  std::string ligne;
  EXPECT_TRUE(std::getline(flux, ligne));
  EXPECT_THROW(std::getline(flux, ligne), std::ios::failure);
  EXPECT_EQ(flux.Erreur(), EIO);
}

// Without a channel, reading fails but is no I/O error: bad() stays false and Erreur() stays 0.
TEST(FluxTexteEntree, NonOuvertNeLitRien) {
  FluxTexteEntree flux;
  EXPECT_FALSE(flux.EstOuvert());
  std::string ligne;
  EXPECT_FALSE(std::getline(flux, ligne));
  EXPECT_FALSE(flux.bad());
  EXPECT_EQ(flux.Erreur(), 0);
}

TEST(FluxTexteEntree, FermerFermeLeCanal) {
  auto canal = std::make_unique<CanalEssai>("abc");
  auto temoin = canal->temoin();
  // With blocks of 1, "b" and "c" are still unread when the stream is closed, so the end seen
  // afterwards comes from Fermer and not from exhausted data.
  FluxTexteEntree flux(std::move(canal), 1);
  EXPECT_EQ(flux.get(), 'a');
  flux.Fermer();
  EXPECT_TRUE(temoin->ferme);
  EXPECT_FALSE(flux.EstOuvert());
  EXPECT_EQ(flux.get(), std::char_traits<char>::eof());
}

}  // namespace
