// Whether the dynamic loader still holds a module in this process, asked
// without loading it: the tests of loading and unloading look with it.
#ifndef TESTS_SUPPORT_EN_MEMOIRE_H_
#define TESTS_SUPPORT_EN_MEMOIRE_H_

#include <dlfcn.h>

#include <string>

namespace essai {

// True while the module at chemin (the path it was loaded by) is loaded.
inline bool EstEnMemoire(const std::string& chemin) {
  void* dl = dlopen(chemin.c_str(), RTLD_LAZY | RTLD_NOLOAD);
  if (dl == nullptr) return false;
  dlclose(dl);
  return true;
}

}  // namespace essai

#endif  // TESTS_SUPPORT_EN_MEMOIRE_H_
