# vexo_subsystem(NAME SOURCES... LINKS ...): a static library of one subsystem
# folder; an interface library while the folder has no sources yet.
function(vexo_subsystem name)
  cmake_parse_arguments(ARG "" "" "SOURCES;LINKS" ${ARGN})
  if(ARG_SOURCES)
    add_library(${name} STATIC ${ARG_SOURCES})
    target_link_libraries(${name} PUBLIC vexo_options ${ARG_LINKS})
  else()
    add_library(${name} INTERFACE)
    target_link_libraries(${name} INTERFACE vexo_options ${ARG_LINKS})
  endif()
endfunction()
