# Helpers shared by the folder libraries.

# Libraries the executable links, in dependency order (each folder appends its own).
set(MIRELVA_PROGRAM_LIBRARIES "" CACHE INTERNAL "")

# mirelva_add_library(<name> SOURCES ... LIBS ...): one static library per source folder,
# its folder on the include path of whoever links it.
function(mirelva_add_library name)
    cmake_parse_arguments(ARG "OBJECT" "" "SOURCES;LIBS" ${ARGN})
    if(ARG_OBJECT)
        add_library(${name} OBJECT ${ARG_SOURCES})
    else()
        add_library(${name} STATIC ${ARG_SOURCES})
    endif()
    target_include_directories(${name} PUBLIC ${CMAKE_CURRENT_SOURCE_DIR})
    target_link_libraries(${name} PUBLIC ${ARG_LIBS})
    set(MIRELVA_PROGRAM_LIBRARIES ${name} ${MIRELVA_PROGRAM_LIBRARIES} CACHE INTERNAL "")
endfunction()
