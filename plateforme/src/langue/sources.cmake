# The user's language: gettext's catalogues for the messages.
target_sources(plateforme PRIVATE src/langue/langue.cc)
target_compile_definitions(plateforme PRIVATE QUELVAR_DOMAINE="quelvar")
