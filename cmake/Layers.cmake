# velmora_layer(NAME LINKS libs... [EXTRA files...] [EXCLUDE regex])
# Builds src/NAME/ as the static library velmora_NAME. Beside it, velmora_NAME_linkcheck links the
# whole archive against the layers below only, so a call against the direction fails to link even
# when the program's own link order would hide it.
set(VELMORA_LAYER_CHECK_MAIN ${CMAKE_CURRENT_LIST_DIR}/LinkCheck.cpp)

function(velmora_layer name)
  cmake_parse_arguments(L "" "EXCLUDE" "LINKS;EXTRA" ${ARGN})
  file(GLOB_RECURSE sources CONFIGURE_DEPENDS
       ${PROJECT_SOURCE_DIR}/src/${name}/*.cpp ${PROJECT_SOURCE_DIR}/src/${name}/*.h)
  if(L_EXCLUDE)
    list(FILTER sources EXCLUDE REGEX "${L_EXCLUDE}")
  endif()
  add_library(velmora_${name} STATIC ${sources} ${L_EXTRA})
  target_include_directories(velmora_${name} PUBLIC ${PROJECT_SOURCE_DIR}/src)
  target_link_libraries(velmora_${name} PUBLIC ${L_LINKS})
  # Designated initializers name only the fields they set: not a missing initializer.
  target_compile_options(velmora_${name} PRIVATE -Wall -Wextra -Wno-missing-field-initializers)

  if(BUILD_TESTING)
    add_executable(velmora_${name}_linkcheck ${VELMORA_LAYER_CHECK_MAIN})
    target_link_libraries(velmora_${name}_linkcheck PRIVATE
                          "$<LINK_LIBRARY:WHOLE_ARCHIVE,velmora_${name}>" ${L_LINKS})
    set_target_properties(velmora_${name}_linkcheck PROPERTIES AUTOMOC OFF
                          RUNTIME_OUTPUT_DIRECTORY ${PROJECT_BINARY_DIR}/linkcheck)
  endif()
endfunction()
