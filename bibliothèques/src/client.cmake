# The client's part of the library: the guard that enters the component runtime.
target_sources(bibliotheques PRIVATE ${CMAKE_CURRENT_LIST_DIR}/ChargeurCOM.cc)
