// VerifierLienA follows a symbolic link only where no one but the user, or
// root, could have put it there: the link and its directory theirs, the
// directory writable by no one else, sticky or not. Every refusal is one
// sentence that names the link.
#include <fcntl.h>
#include <gtest/gtest.h>
#include <sys/stat.h>
#include <unistd.h>

#include <fstream>
#include <string>

#include "plateforme/confiance.h"
#include "plateforme/erreurs.h"
#include "support/RepertoireTemporaire.h"

namespace {

// Someone else, for the cases that need root to give a file away.
constexpr uid_t kAutre = 4243;

std::string Refus() {
  char texte[2048];
  return RaisonDernierRefusA(texte, sizeof texte) > 0 ? texte : "";
}

class Descripteur {
 public:
  explicit Descripteur(int fd) : fd_(fd) {}
  ~Descripteur() {
    if (fd_ >= 0) close(fd_);
  }
  Descripteur(const Descripteur&) = delete;
  Descripteur& operator=(const Descripteur&) = delete;
  int get() const { return fd_; }

 private:
  int fd_;
};

struct Cas {
  const char* quoi;
  mode_t mode;           // of the directory, set by the test
  uid_t dossier = 0;     // owner given to the directory; 0: the test's own
  uid_t lien = 0;        // owner given to the link; 0: the test's own
  LONG code;             // ERROR_SUCCESS or ERROR_UNTRUSTED_MOUNT_POINT
  const char* mot = "";  // in the refusal, beside the link's path
};

void PrintTo(const Cas& c, std::ostream* os) { *os << c.quoi; }

class LienJuge : public ::testing::TestWithParam<Cas> {};

TEST_P(LienJuge, SelonSonDossierEtSonProprietaire) {
  const Cas& c = GetParam();
  if ((c.dossier != 0 || c.lien != 0) && geteuid() != 0) {
    GTEST_SKIP() << "only root gives a file to another user";
  }
  essai::RepertoireTemporaire tmp;
  const std::string dossier = tmp / "d";
  ASSERT_EQ(mkdir(dossier.c_str(), 0700), 0);
  const std::string lien = dossier + "/page.html";
  ASSERT_EQ(symlink("ailleurs.html", lien.c_str()), 0);
  if (c.lien != 0) {
    ASSERT_EQ(lchown(lien.c_str(), c.lien, c.lien), 0);
  }
  if (c.dossier != 0) {
    ASSERT_EQ(chown(dossier.c_str(), c.dossier, c.dossier), 0);
  }
  ASSERT_EQ(chmod(dossier.c_str(), c.mode), 0);
  // An O_PATH descriptor will do: the call only looks.
  for (int options : {O_RDONLY, O_PATH}) {
    SCOPED_TRACE(options);
    Descripteur fd(open(dossier.c_str(), options | O_DIRECTORY | O_CLOEXEC));
    ASSERT_GE(fd.get(), 0);
    OublierDernierRefus();
    EXPECT_EQ(VerifierLienA(fd.get(), "page.html"), c.code);
    if (c.code == ERROR_SUCCESS) {
      EXPECT_EQ(Refus(), "");
    } else {
      const std::string refus = Refus();
      EXPECT_NE(refus.find("the symbolic link '" + lien + "'"), std::string::npos) << refus;
      EXPECT_NE(refus.find(c.mot), std::string::npos) << refus;
      EXPECT_EQ(refus.find('\n'), std::string::npos) << refus;
    }
  }
  chmod(dossier.c_str(), 0700);
}

INSTANTIATE_TEST_SUITE_P(
    Table, LienJuge,
    ::testing::Values(Cas{"Prive", 0700, 0, 0, ERROR_SUCCESS},
                      Cas{"LisibleParTous", 0755, 0, 0, ERROR_SUCCESS},
                      Cas{"EcrivableParLeGroupe", 0775, 0, 0, ERROR_UNTRUSTED_MOUNT_POINT,
                          "its group can write (mode 0775)"},
                      Cas{"EcrivableParLesAutres", 0757, 0, 0, ERROR_UNTRUSTED_MOUNT_POINT,
                          "others can write (mode 0757)"},
                      Cas{"Collant", 01777, 0, 0, ERROR_UNTRUSTED_MOUNT_POINT,
                          "its group and others can write (mode 1777)"},
                      Cas{"DossierDUnAutre", 0755, kAutre, 0, ERROR_UNTRUSTED_MOUNT_POINT,
                          "lies in a directory that belongs to uid 4243"},
                      Cas{"LienDUnAutre", 0755, 0, kAutre, ERROR_UNTRUSTED_MOUNT_POINT,
                          "belongs to uid 4243"},
                      Cas{"DUnAutreDansSonDossier", 0755, kAutre, kAutre,
                          ERROR_UNTRUSTED_MOUNT_POINT, "belongs to uid 4243"}),
    [](const ::testing::TestParamInfo<Cas>& info) { return info.param.quoi; });

// Root's links in root's directories are trusted by every user: /dev/stdout.
TEST(Lien, DeRootDansUnDossierDeRoot) {
  struct stat etat;
  if (lstat("/dev/stdout", &etat) != 0 || !S_ISLNK(etat.st_mode) || etat.st_uid != 0) {
    GTEST_SKIP() << "/dev/stdout is no link of root's here";
  }
  Descripteur dev(open("/dev", O_PATH | O_DIRECTORY | O_CLOEXEC));
  ASSERT_GE(dev.get(), 0);
  EXPECT_EQ(VerifierLienA(dev.get(), "stdout"), ERROR_SUCCESS);
}

// Everything else is a failure, never a success: what is no link, what is
// missing, a name that is no name in one directory, a descriptor that is no
// directory.
TEST(Lien, AutresReponses) {
  essai::RepertoireTemporaire tmp;
  ASSERT_EQ(chmod(tmp.chemin().c_str(), 0700), 0);
  std::ofstream(tmp / "fichier").put('x');
  ASSERT_EQ(mkdir((tmp / "sous").c_str(), 0700), 0);
  ASSERT_EQ(symlink("x", (tmp / "sous/lien").c_str()), 0);
  Descripteur fd(open(tmp.chemin().c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC));
  Descripteur fichier(open((tmp / "fichier").c_str(), O_RDONLY | O_CLOEXEC));
  ASSERT_GE(fd.get(), 0);
  ASSERT_GE(fichier.get(), 0);
  EXPECT_EQ(VerifierLienA(fd.get(), "fichier"), ERROR_INVALID_PARAMETER);
  EXPECT_EQ(VerifierLienA(fd.get(), "sous"), ERROR_INVALID_PARAMETER);
  EXPECT_EQ(VerifierLienA(fd.get(), "absent"), ERROR_FILE_NOT_FOUND);
  EXPECT_EQ(VerifierLienA(fd.get(), "sous/lien"), ERROR_INVALID_PARAMETER);
  EXPECT_EQ(VerifierLienA(fd.get(), ""), ERROR_INVALID_PARAMETER);
  EXPECT_EQ(VerifierLienA(fd.get(), nullptr), ERROR_INVALID_PARAMETER);
  EXPECT_EQ(VerifierLienA(fichier.get(), "lien"), ERROR_INVALID_HANDLE);
  EXPECT_EQ(VerifierLienA(-1, "lien"), ERROR_INVALID_HANDLE);
}

}  // namespace
