// The streams on real files in a temporary directory: the bytes stored, the
// mode and truncation of a created file, and each error of open, write and
// close.
#include <fcntl.h>
#include <gtest/gtest.h>
#include <sys/stat.h>
#include <unistd.h>

#include <fstream>
#include <iterator>
#include <string>
#include <vector>

#include "plateforme/flux_texte.h"
#include "support/RepertoireTemporaire.h"

namespace {

using plateforme::FluxTexteEntree;
using plateforme::FluxTexteSortie;

// Binary mode shows the bytes as stored, without going through the streams under test. A file that
// cannot be opened gives an empty string, just like an empty file.
std::string LireBrut(const std::string& chemin) {
  std::ifstream f(chemin, std::ios::binary);
  return std::string(std::istreambuf_iterator<char>(f), std::istreambuf_iterator<char>());
}

void EcrireBrut(const std::string& chemin, const std::string& octets) {
  // The temporary ofstream is destroyed at the end of this statement, which closes the file, so
  // the caller can reopen it at once.
  std::ofstream(chemin, std::ios::binary) << octets;
}

class FluxFichiers : public testing::Test {
 protected:
  // GoogleTest builds a new fixture for each test, so each gets its own directory object and file
  // names may repeat between tests.
  essai::RepertoireTemporaire rep_;
};

TEST_F(FluxFichiers, AllerEtRetour) {
  // Large enough to cross several file blocks, with a CR LF on a boundary.
  std::string texte = std::string(65535, 'a') + "\n" + "b\r\nc\rd\n";
  for (int i = 0; i < 20000; ++i) texte += "ligne " + std::to_string(i) + "\n";
  const std::string chemin = rep_ / "page.txt";
  FluxTexteSortie sortie(chemin);
  ASSERT_TRUE(sortie.EstOuvert());
  sortie << texte;
  // The file is compared only after the close, because the last bytes may still sit in the
  // stream's block until then.
  ASSERT_TRUE(sortie.Fermer());

  std::string attendu;
  // Every LF gains a CR, even one that already has a CR before it: the "b\r\nc" of the text is
  // stored as "b\r\r\nc", and reading removes just one CR. That is why the round trip gives back
  // the exact text. The first added CR is byte 65536 of the file, and its LF starts the next 64
  // KiB.
  for (char c : texte) attendu += c == '\n' ? std::string("\r\n") : std::string(1, c);
  EXPECT_EQ(LireBrut(chemin), attendu);

  FluxTexteEntree entree(chemin);
  ASSERT_TRUE(entree.EstOuvert());
  std::string relu(std::istreambuf_iterator<char>(entree), {});
  EXPECT_EQ(relu, texte);
  EXPECT_EQ(entree.Erreur(), 0);
}

TEST_F(FluxFichiers, GetlineSurUnFichierAvecMarqueDeFin) {
  const std::string chemin = rep_ / "source.cpp";
  EcrireBrut(chemin,
             "int a;\r\n\r\nint b;\x1a"
             "apres\r\n");
  FluxTexteEntree entree(chemin);
  std::vector<std::string> lignes;
  for (std::string ligne; std::getline(entree, ligne);) lignes.push_back(ligne);
  // The third line has no LF of its own: the 0x1A closes it, and "apres" is not seen.
  EXPECT_EQ(lignes, (std::vector<std::string>{"int a;", "", "int b;"}));
  EXPECT_FALSE(entree.bad());
}

TEST_F(FluxFichiers, CreeAvecLeModeMoinsLUmaskEtTronque) {
  const std::string chemin = rep_ / "sortie.html";
  EcrireBrut(chemin, std::string(1000, 'z'));
  ::chmod(chemin.c_str(), 0600);
  // The umask belongs to the whole process, so it is put back before the test ends. The checks
  // made in between use EXPECT, not ASSERT, so that a failure cannot return early and skip the
  // restoration.
  mode_t avant = ::umask(027);
  FluxTexteSortie tronque(chemin);
  tronque << "x\n";
  EXPECT_TRUE(tronque.Fermer());
  // The file held 1000 bytes before, so any missing truncation would leave 'z' after these three.
  EXPECT_EQ(LireBrut(chemin), "x\r\n");

  const std::string neuf = rep_ / "neuf.html";
  FluxTexteSortie cree(neuf);
  EXPECT_TRUE(cree.Fermer());
  ::umask(avant);
  struct stat etat;
  ASSERT_EQ(::stat(neuf.c_str(), &etat), 0);
  // 0666 with the bits of 027 removed is 0640: the group loses write and the others lose
  // everything.
  EXPECT_EQ(etat.st_mode & 0777, 0640u);
  EXPECT_EQ(etat.st_size, 0);
}

TEST_F(FluxFichiers, ErreursDOuverture) {
  const std::string fichier = rep_ / "fichier";
  EcrireBrut(fichier, "x");
  const std::string interdit = rep_ / "interdit";
  EcrireBrut(interdit, "x");
  ::chmod(interdit.c_str(), 0);
  const std::string rep_interdit = rep_ / "rep-interdit";
  ::mkdir(rep_interdit.c_str(), 0500);
  const bool root = ::geteuid() == 0;

  struct Cas {
    std::string chemin;
    int err;
    bool sans_root;  // rights do not stop root
  };
  // On Linux, open() for reading accepts a directory, so the EISDIR expected at the opening of an
  // input does not come from that call by itself.
  const Cas entrees[] = {
      {rep_ / "absent", ENOENT, false},
      {rep_.chemin().string(), EISDIR, false},
      {fichier + "/x", ENOTDIR, false},
      {interdit, EACCES, true},
  };
  for (const Cas& cas : entrees) {
    if (cas.sans_root && root) continue;
    SCOPED_TRACE("entree " + cas.chemin);
    FluxTexteEntree flux(cas.chemin);
    EXPECT_FALSE(flux.EstOuvert());
    EXPECT_TRUE(flux.fail());
    EXPECT_EQ(flux.Erreur(), cas.err);
    std::string ligne;
    EXPECT_FALSE(std::getline(flux, ligne));
  }
  const Cas sorties[] = {
      {rep_ / "absent/page.html", ENOENT, false},
      {rep_.chemin().string(), EISDIR, false},
      {interdit, EACCES, true},
      {rep_interdit + "/page.html", EACCES, true},
  };
  for (const Cas& cas : sorties) {
    if (cas.sans_root && root) continue;
    SCOPED_TRACE("sortie " + cas.chemin);
    // Outputs go through Ouvrir on an unopened stream, while the inputs above open in the
    // constructor; both ways must leave the same failed state and errno.
    FluxTexteSortie flux;
    EXPECT_FALSE(flux.Ouvrir(cas.chemin));
    EXPECT_FALSE(flux.EstOuvert());
    EXPECT_TRUE(flux.fail());
    EXPECT_EQ(flux.Erreur(), cas.err);
    EXPECT_FALSE(flux.Fermer());
  }
  ::chmod(interdit.c_str(), 0600);
  // The mode is restored first because LireBrut would return an empty string for a file it may not
  // read.
  EXPECT_EQ(LireBrut(interdit), "x");  // not truncated when refused
}

TEST_F(FluxFichiers, UneNouvelleOuvertureOublieLEchecPrecedent) {
  const std::string present = rep_ / "present";
  EcrireBrut(present, "a\r\n");
  FluxTexteEntree entree(rep_ / "absent");
  EXPECT_EQ(entree.Erreur(), ENOENT);
  // The successful open must also clear failbit, or the getline below would give up before reading
  // anything.
  EXPECT_TRUE(entree.Ouvrir(present));
  EXPECT_EQ(entree.Erreur(), 0);
  std::string ligne;
  EXPECT_TRUE(std::getline(entree, ligne));
  EXPECT_EQ(ligne, "a");
}

// A descriptor the caller opened is read or written as a file the stream
// opened itself, an earlier failure forgotten, and closed by the stream.
TEST_F(FluxFichiers, DescripteurAdopte) {
  const std::string chemin = rep_ / "adopte.txt";
  int fd = ::open(chemin.c_str(), O_WRONLY | O_CREAT | O_EXCL, 0600);
  ASSERT_GE(fd, 0);
  // The failed open is deliberate: it leaves failbit and ENOENT behind, which Adopter then has to
  // erase.
  FluxTexteSortie sortie(rep_ / "absent/page.html");
  ASSERT_EQ(sortie.Erreur(), ENOENT);
  sortie.Adopter(fd);
  EXPECT_TRUE(sortie.EstOuvert());
  EXPECT_TRUE(sortie.good());
  EXPECT_EQ(sortie.Erreur(), 0);
  sortie << "a\nb\n";
  EXPECT_TRUE(sortie.Fermer());
  // F_GETFD fails on a closed descriptor, which proves that the stream closed it. The check has to
  // come before the next open(), which may well be given the same number.
  EXPECT_EQ(::fcntl(fd, F_GETFD), -1);
  EXPECT_EQ(LireBrut(chemin), "a\r\nb\r\n");

  fd = ::open(chemin.c_str(), O_RDONLY);
  ASSERT_GE(fd, 0);
  FluxTexteEntree entree(rep_ / "absent");
  ASSERT_EQ(entree.Erreur(), ENOENT);
  entree.Adopter(fd);
  EXPECT_TRUE(entree.EstOuvert());
  EXPECT_EQ(entree.Erreur(), 0);
  std::vector<std::string> lignes;
  for (std::string ligne; std::getline(entree, ligne);) lignes.push_back(ligne);
  EXPECT_EQ(lignes, (std::vector<std::string>{"a", "b"}));
  entree.Fermer();
  EXPECT_EQ(::fcntl(fd, F_GETFD), -1);
}

// A full disk shows at the flush of the last block or at the close.
TEST_F(FluxFichiers, DisquePlein) {
  // On Linux every write to /dev/full fails with ENOSPC, so a full disk can be tested without
  // filling one.
  if (::access("/dev/full", W_OK) != 0) GTEST_SKIP() << "no /dev/full";
  for (bool par_flush : {true, false}) {
    SCOPED_TRACE(par_flush ? "au flush" : "a la fermeture");
    FluxTexteSortie flux("/dev/full");
    ASSERT_TRUE(flux.EstOuvert());
    flux << "<html>\n";
    // The few bytes still fit in the block, so no write has been tried and the stream cannot know
    // of the failure yet.
    EXPECT_TRUE(flux.good());
    if (par_flush) {
      flux.flush();
      EXPECT_TRUE(flux.bad());
    }
    // After a failed flush the close must still report failure, with the first error kept; without
    // a flush, the close itself makes the failing write.
    EXPECT_FALSE(flux.Fermer());
    EXPECT_EQ(flux.Erreur(), ENOSPC);
  }
}

}  // namespace
