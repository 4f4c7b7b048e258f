# Warnings for everything the project compiles. They are errors only where
# QUELVAR_WERROR asks for it (the presets and CI do, with the compilers they
# name): a newer compiler of a user or a packager finds new warnings, and
# those must not stop their build.
option(QUELVAR_WERROR "Treat warnings as errors" OFF)
add_compile_options(-Wall -Wextra)
if(QUELVAR_WERROR)
  add_compile_options(-Werror)
endif()
