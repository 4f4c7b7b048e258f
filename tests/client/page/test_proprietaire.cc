// A replaced page keeps what it was besides its bytes: its owner and group
// (root's run gives them back), its mode and its access control list; it
// never keeps or gains a set-user-ID, set-group-ID or sticky bit.
#include <errno.h>
#include <gtest/gtest.h>
#include <sys/stat.h>
#include <sys/xattr.h>
#include <unistd.h>

#include <cstdint>
#include <cstring>
#include <string>

#include "client/page/EssaiPage.h"

namespace {

using essai::EcrireFichier;
using essai::LireFichier;
using essai_page::EssaiPage;

// Someone else, for the cases that need root to give a file away.
constexpr uid_t kAutre = 4243;
constexpr gid_t kAutreGroupe = 4244;

struct CasMode {
  const char* quoi;
  mode_t avant;
  mode_t apres;
};

void PrintTo(const CasMode& c, std::ostream* os) { *os << c.quoi; }

class ModeRemplace : public EssaiPage, public ::testing::WithParamInterface<CasMode> {};

// What any user may set on a file of their own: set-group-ID too, with the
// user's own group.
TEST_P(ModeRemplace, SansBitsSpeciaux) {
  const CasMode& c = GetParam();
  const std::string source = dossier / "s.cpp";
  EcrireFichier(source, "int x;\n");
  const std::string page = dossier / "page.html";
  EcrireFichier(page, "avant");
  ASSERT_EQ(chmod(page.c_str(), c.avant), 0);
  ASSERT_EQ(Mode(page), c.avant) << "the system kept other bits";
  essai::Issue issue = Convertir(source, page);
  ASSERT_EQ(issue.code, 0) << issue.erreurs;
  EXPECT_TRUE(EstPage(LireFichier(page), page));
  EXPECT_EQ(Mode(page), c.apres);
}

INSTANTIATE_TEST_SUITE_P(
    Table, ModeRemplace,
    ::testing::Values(CasMode{"Ordinaire", 0640, 0640}, CasMode{"SetUid", 04755, 0755},
                      CasMode{"SetGid", 02750, 02750 & 0777}, CasMode{"LesTrois", 07777, 0777},
                      CasMode{"Collant", 01644, 0644}),
    [](const ::testing::TestParamInfo<CasMode>& info) { return info.param.quoi; });

// Root converting a user's page: the page stays the user's, with its group
// and mode, and its set-ID bits do not come back as root's.
TEST_F(EssaiPage, RootRendLaPageASonProprietaire) {
  if (geteuid() != 0) GTEST_SKIP() << "only root converts another user's page";
  const std::string source = dossier / "s.cpp";
  EcrireFichier(source, "int x;\n");
  for (mode_t mode : {mode_t{0640}, mode_t{06755}}) {
    SCOPED_TRACE(mode);
    const std::string page = dossier / "page.html";
    EcrireFichier(page, "avant");
    ASSERT_EQ(chown(page.c_str(), kAutre, kAutreGroupe), 0);
    ASSERT_EQ(chmod(page.c_str(), mode), 0);
    essai::Issue issue = Convertir(source, page);
    ASSERT_EQ(issue.code, 0) << issue.erreurs;
    EXPECT_TRUE(EstPage(LireFichier(page), page));
    struct stat etat;
    ASSERT_EQ(stat(page.c_str(), &etat), 0);
    EXPECT_EQ(etat.st_uid, kAutre);
    EXPECT_EQ(etat.st_gid, kAutreGroupe);
    EXPECT_EQ(etat.st_mode & 07777, mode & 0777);
  }
}

// The access control list as the system stores it: a version, then
// (tag, permissions, id) entries in the order of their tags.
std::string ListeAcces(uint32_t utilisateur) {
  std::string liste;
  auto ajouter = [&liste](uint32_t mot, size_t octets) {
    for (size_t i = 0; i < octets; ++i) liste.push_back(static_cast<char>(mot >> (8 * i)));
  };
  auto entree = [&ajouter](uint16_t etiquette, uint16_t droits, uint32_t id) {
    ajouter(etiquette, 2);
    ajouter(droits, 2);
    ajouter(id, 4);
  };
  constexpr uint32_t kSansId = 0xFFFFFFFF;
  ajouter(2, 4);
  entree(0x01, 6, kSansId);      // the owner: rw
  entree(0x02, 6, utilisateur);  // one more user: rw
  entree(0x04, 4, kSansId);      // the group: r
  entree(0x10, 6, kSansId);      // the mask: rw
  entree(0x20, 0, kSansId);      // others: nothing
  return liste;
}

TEST_F(EssaiPage, ListeDAccesGardee) {
  const std::string source = dossier / "s.cpp";
  EcrireFichier(source, "int x;\n");
  const std::string page = dossier / "page.html";
  EcrireFichier(page, "avant");
  const std::string liste = ListeAcces(kAutre);
  if (setxattr(page.c_str(), "system.posix_acl_access", liste.data(), liste.size(), 0) != 0) {
    GTEST_SKIP() << "no access control lists here: " << std::strerror(errno);
  }
  const mode_t mode = Mode(page);
  essai::Issue issue = Convertir(source, page);
  ASSERT_EQ(issue.code, 0) << issue.erreurs;
  EXPECT_TRUE(EstPage(LireFichier(page), page));
  std::string lue(256, '\0');
  const ssize_t taille = getxattr(page.c_str(), "system.posix_acl_access", lue.data(), lue.size());
  ASSERT_GT(taille, 0) << std::strerror(errno);
  lue.resize(static_cast<size_t>(taille));
  EXPECT_EQ(lue, liste);
  EXPECT_EQ(Mode(page), mode);
}

}  // namespace
