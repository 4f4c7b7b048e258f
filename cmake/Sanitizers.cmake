# QUELVAR_SANITIZER: empty, "address" (with undefined behaviour) or "thread".
set(QUELVAR_SANITIZER "" CACHE STRING "Sanitizer build: address or thread")
# The undefined behaviour checks leave out vptr: the contract's objects may
# come from a server written in C (Ecritures.so), whose method tables carry
# no C++ type information, and that check reads it before every virtual
# call, so it would take each call on such an object for a fault.
if(QUELVAR_SANITIZER STREQUAL "address")
  add_compile_options(-fsanitize=address,undefined -fno-sanitize=vptr -fno-sanitize-recover=all
                      -fno-omit-frame-pointer)
  add_link_options(-fsanitize=address,undefined)
elseif(QUELVAR_SANITIZER STREQUAL "thread")
  add_compile_options(-fsanitize=thread -fno-omit-frame-pointer)
  add_link_options(-fsanitize=thread)
elseif(NOT QUELVAR_SANITIZER STREQUAL "")
  message(FATAL_ERROR "QUELVAR_SANITIZER must be empty, address or thread")
endif()
