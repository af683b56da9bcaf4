# marq_room(target [PUBLIC_LIBS lib ...] [OPTIONAL_LIBS lib ...])
# One static library of every source file in the room's folder (files are
# globbed so that adding one needs no edit here). OPTIONAL_LIBS are linked
# when their target exists, which is only so for rooms listed below this one:
# a room whose headers this room includes belongs in PUBLIC_LIBS (the
# structure test checks it).
function(marq_room target)
  cmake_parse_arguments(ARG "" "" "PUBLIC_LIBS;OPTIONAL_LIBS" ${ARGN})
  file(GLOB sources CONFIGURE_DEPENDS
       ${CMAKE_CURRENT_SOURCE_DIR}/*.cpp ${CMAKE_CURRENT_SOURCE_DIR}/*.h)
  if(NOT sources)
    return()
  endif()
  add_library(${target} STATIC ${sources})
  target_link_libraries(${target} PUBLIC ${ARG_PUBLIC_LIBS})
  foreach(lib IN LISTS ARG_OPTIONAL_LIBS)
    if(TARGET ${lib})
      target_link_libraries(${target} PUBLIC ${lib})
    endif()
  endforeach()
endfunction()
