# quelvar_serveur(TARGET...): each component server's file gets mode 0755
# after every link, whatever the umask. The runtime refuses a server its
# group may write unless that group is the owner's private one, so a user
# whose primary group is shared, building with umask 002, would otherwise be
# refused after each relink.
function(quelvar_serveur)
  foreach(cible ${ARGN})
    add_custom_command(TARGET ${cible} POST_BUILD
      COMMAND chmod 0755 $<TARGET_FILE:${cible}>
      VERBATIM)
  endforeach()
endfunction()
