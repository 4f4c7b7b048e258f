# Warnings are errors for everything the project compiles.
option(QUELVAR_WERROR "Treat warnings as errors" ON)
add_compile_options(-Wall -Wextra)
if(QUELVAR_WERROR)
  add_compile_options(-Werror)
endif()
