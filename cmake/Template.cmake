# The default template lies beside the executable as Velmora.doc, and the sample of the markers
# beside it as Velmora-markers.doc. Their sources are flat ODF text in templates/, converted by the
# office at build time, both by one start of it. The office runs headless with a profile of
# its own under the build tree, so a user's running office is neither used nor waited for.
find_program(VELMORA_SOFFICE soffice PATHS /usr/lib/libreoffice/program NO_DEFAULT_PATH)
find_program(VELMORA_SOFFICE soffice)
if(NOT VELMORA_SOFFICE)
  message(FATAL_ERROR "soffice not found: is libreoffice-writer installed?")
endif()
find_program(VELMORA_TIMEOUT timeout)

if(CMAKE_RUNTIME_OUTPUT_DIRECTORY)
  set(velmora_template_dir ${CMAKE_RUNTIME_OUTPUT_DIRECTORY})
else()
  set(velmora_template_dir ${CMAKE_BINARY_DIR})
endif()
set(velmora_template_src ${CMAKE_SOURCE_DIR}/templates/Velmora.fodt)
set(velmora_template_out ${velmora_template_dir}/Velmora.doc)
set(velmora_markers_template_src ${CMAKE_SOURCE_DIR}/templates/Velmora-markers.fodt)
set(velmora_markers_template_out ${velmora_template_dir}/Velmora-markers.doc)
set(velmora_template_work ${CMAKE_BINARY_DIR}/template-work)
set(velmora_template_limit)
if(VELMORA_TIMEOUT)
  set(velmora_template_limit ${VELMORA_TIMEOUT} 300)
endif()

add_custom_command(
  OUTPUT ${velmora_template_out} ${velmora_markers_template_out}
  COMMAND ${CMAKE_COMMAND} -E rm -rf ${velmora_template_work}
  COMMAND ${CMAKE_COMMAND} -E make_directory ${velmora_template_work}/home ${velmora_template_work}/out
  COMMAND ${CMAKE_COMMAND} -E env HOME=${velmora_template_work}/home --unset=DISPLAY --unset=WAYLAND_DISPLAY
          ${velmora_template_limit} ${VELMORA_SOFFICE} --headless --norestore --nologo --nolockcheck
          -env:UserInstallation=file://${velmora_template_work}/profile
          --convert-to "doc:MS Word 97" --outdir ${velmora_template_work}/out ${velmora_template_src}
          ${velmora_markers_template_src}
  COMMAND ${CMAKE_COMMAND} -E copy ${velmora_template_work}/out/Velmora.doc ${velmora_template_out}
  COMMAND ${CMAKE_COMMAND} -E copy ${velmora_template_work}/out/Velmora-markers.doc ${velmora_markers_template_out}
  COMMAND ${CMAKE_COMMAND} -E rm -rf ${velmora_template_work}
  DEPENDS ${velmora_template_src} ${velmora_markers_template_src}
  COMMENT "Converting the sample templates to Velmora.doc and Velmora-markers.doc"
  VERBATIM)
add_custom_target(velmora_template DEPENDS ${velmora_template_out} ${velmora_markers_template_out})
add_dependencies(velmora velmora_template)
