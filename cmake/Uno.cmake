# LibreOffice UNO: the SDK ships no generated headers, so cppumaker makes them at configure time.
set(LO_PROGRAM /usr/lib/libreoffice/program)
set(LO_SDK /usr/lib/libreoffice/sdk)
set(UNO_GEN_DIR ${CMAKE_BINARY_DIR}/uno-headers)
if(NOT EXISTS ${UNO_GEN_DIR}/com/sun/star/uno/XInterface.hpp)
  execute_process(
    COMMAND ${LO_SDK}/bin/cppumaker -Gc -O${UNO_GEN_DIR} ${LO_PROGRAM}/types.rdb ${LO_PROGRAM}/types/offapi.rdb
    RESULT_VARIABLE uno_rc)
  if(NOT uno_rc EQUAL 0)
    message(FATAL_ERROR "cppumaker failed (${uno_rc}): are libreoffice-dev and libreoffice-dev-common installed?")
  endif()
endif()
add_library(velmora_uno INTERFACE)
target_include_directories(velmora_uno SYSTEM INTERFACE /usr/include/libreoffice ${UNO_GEN_DIR})
target_compile_definitions(velmora_uno INTERFACE LINUX UNX GCC CPPU_ENV=gcc3)
target_link_directories(velmora_uno INTERFACE ${LO_SDK}/lib)
target_link_libraries(velmora_uno INTERFACE uno_cppuhelpergcc3 uno_cppu uno_sal uno_salhelpergcc3)
target_link_options(velmora_uno INTERFACE "-Wl,-rpath,${LO_PROGRAM}")

# The office prints through CUPS; the layer asks the scheduler whether the queue can print.
find_path(CUPS_INCLUDE_DIR cups/cups.h)
find_library(CUPS_LIBRARY cups)
if(NOT CUPS_INCLUDE_DIR OR NOT CUPS_LIBRARY)
  message(FATAL_ERROR "CUPS development files not found: is libcups2-dev installed?")
endif()
target_include_directories(velmora_uno SYSTEM INTERFACE ${CUPS_INCLUDE_DIR})
target_link_libraries(velmora_uno INTERFACE ${CUPS_LIBRARY})
