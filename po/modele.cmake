# cmake -DXGETTEXT=... -DRACINE=... -DSOURCES_CXX=... -DSOURCES_SHELL=...
#       -DSORTIE=... -P modele.cmake
# Writes the message template of the sources to SORTIE: the C++ messages
# marked _() or N_(), and the scripts' `gettext` and `eval_gettext` texts,
# after the header entry that a catalogue has too (so that comparing the
# two finds no message only one of them has).
# SOURCES_CXX and SOURCES_SHELL are lists joined by '|', relative to RACINE.
string(REPLACE "|" ";" SOURCES_CXX "${SOURCES_CXX}")
string(REPLACE "|" ";" SOURCES_SHELL "${SOURCES_SHELL}")
file(REMOVE ${SORTIE})
execute_process(
  COMMAND ${XGETTEXT} --from-code=UTF-8 --language=C++ --keyword=_ --keyword=N_
          --package-name=quelvar --msgid-bugs-address=dev@quelvar.invalid --add-comments=TRANSLATORS:
          --sort-by-file -o ${SORTIE} ${SOURCES_CXX}
  WORKING_DIRECTORY ${RACINE} RESULT_VARIABLE resultat)
if(NOT resultat EQUAL 0)
  message(FATAL_ERROR "xgettext failed on the C++ sources")
endif()
# xgettext writes no file when it finds no message.
set(joindre)
if(EXISTS ${SORTIE})
  set(joindre --join-existing)
endif()
execute_process(
  COMMAND ${XGETTEXT} --from-code=UTF-8 --language=Shell --keyword=gettext --keyword=eval_gettext
          --sort-by-file --omit-header ${joindre} -o ${SORTIE} ${SOURCES_SHELL}
  WORKING_DIRECTORY ${RACINE} RESULT_VARIABLE resultat)
if(NOT resultat EQUAL 0)
  message(FATAL_ERROR "xgettext failed on the scripts")
endif()
if(NOT EXISTS ${SORTIE})
  # No message at all: an empty template still compares.
  file(WRITE ${SORTIE} "msgid \"\"\nmsgstr \"Content-Type: text/plain; charset=UTF-8\\n\"\n")
endif()
