# Writes the template of today's sources, then compares the catalogue with
# it: msgcmp fails on a message without translation (or a fuzzy one), and
# the obsolete count catches translations of messages that are gone.
include(${ECRIRE_MODELE})
execute_process(COMMAND ${MSGCMP} ${CATALOGUE} ${SORTIE} RESULT_VARIABLE resultat)
if(NOT resultat EQUAL 0)
  message(FATAL_ERROR "po/fr.po lacks translations: run the 'pot' target and msgmerge -U po/fr.po po/quelvar.pot")
endif()
execute_process(COMMAND ${MSGCMP} ${SORTIE} ${CATALOGUE} --use-untranslated
                RESULT_VARIABLE resultat)
if(NOT resultat EQUAL 0)
  message(FATAL_ERROR "po/fr.po translates messages the sources no longer have")
endif()
