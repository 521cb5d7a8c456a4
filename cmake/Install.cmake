# What an installed copy consists of, and the Debian package made of it by CPack.
#   bin/velmora, share/velmora/Velmora.doc (the sample template: its presence marks an installed
#   copy), the desktop entry, the icon in the hicolor theme and the AppStream metainfo.
# Included after the executable and the template targets exist; GNUInstallDirs is already included.

# The component id of the metainfo: reverse-DNS of a domain the project controls.
set(VELMORA_APP_ID "example.velmora.Velmora" CACHE STRING "AppStream component id")

install(TARGETS velmora RUNTIME DESTINATION ${CMAKE_INSTALL_BINDIR})
install(TARGETS velmora_office_module LIBRARY DESTINATION ${CMAKE_INSTALL_LIBDIR}/velmora)
install(FILES ${velmora_template_out} DESTINATION ${CMAKE_INSTALL_DATADIR}/velmora)
install(FILES ${PROJECT_SOURCE_DIR}/data/velmora.desktop DESTINATION ${CMAKE_INSTALL_DATADIR}/applications)

configure_file(${PROJECT_SOURCE_DIR}/data/velmora.metainfo.xml.in
               ${PROJECT_BINARY_DIR}/data/${VELMORA_APP_ID}.metainfo.xml @ONLY)
install(FILES ${PROJECT_BINARY_DIR}/data/${VELMORA_APP_ID}.metainfo.xml DESTINATION ${CMAKE_INSTALL_DATADIR}/metainfo)

# The icon: the program's own 32x32 pixel art at whole multiples of its size, drawn at build time.
add_executable(velmora_scale_icon ${CMAKE_CURRENT_LIST_DIR}/ScaleIcon.cpp)
target_link_libraries(velmora_scale_icon PRIVATE Qt6::Gui)
set_target_properties(velmora_scale_icon PROPERTIES AUTOMOC OFF RUNTIME_OUTPUT_DIRECTORY ${PROJECT_BINARY_DIR}/tools)
set(velmora_icon_src ${PROJECT_SOURCE_DIR}/src/ui/images/mainicon.xpm)
set(velmora_icons)
foreach(factor 1 2 4 8)
  math(EXPR size "32 * ${factor}")
  set(dir ${PROJECT_BINARY_DIR}/icons/hicolor/${size}x${size}/apps)
  add_custom_command(
    OUTPUT ${dir}/velmora.png
    COMMAND ${CMAKE_COMMAND} -E make_directory ${dir}
    COMMAND velmora_scale_icon ${velmora_icon_src} ${factor} ${dir}/velmora.png
    DEPENDS velmora_scale_icon ${velmora_icon_src}
    COMMENT "Drawing the icon at ${size}x${size}"
    VERBATIM)
  list(APPEND velmora_icons ${dir}/velmora.png)
  install(FILES ${dir}/velmora.png DESTINATION ${CMAKE_INSTALL_DATADIR}/icons/hicolor/${size}x${size}/apps)
endforeach()
add_custom_target(velmora_icons ALL DEPENDS ${velmora_icons})

# The Debian package: library dependencies from dpkg-shlibdeps, and what the program needs at run
# time beside them: Writer with the GUI build of the office (the one built without it finds no
# printer), the UNO runtime, the CUPS client library, xdg-open for editing templates, the font
# the layout was made for.
set(CPACK_GENERATOR DEB)
set(CPACK_PACKAGE_NAME velmora)
set(CPACK_PACKAGE_VERSION ${PROJECT_VERSION})
set(CPACK_PACKAGE_DESCRIPTION_SUMMARY "print a personal greeting for each name of a list")
set(CPACK_PACKAGE_DESCRIPTION "Velmora prints personal greetings for a list of people: for each name it fills in a
word-processor template where the marker @1 stands, and prints it through LibreOffice Writer.
Its texts are in Russian.")
set(CPACK_PACKAGE_CONTACT "Velmora maintainers")
set(CPACK_DEBIAN_PACKAGE_MAINTAINER "Velmora maintainers")
set(CPACK_DEBIAN_PACKAGE_SECTION office)
set(CPACK_DEBIAN_FILE_NAME DEB-DEFAULT)
set(CPACK_DEBIAN_PACKAGE_SHLIBDEPS ON)
set(CPACK_DEBIAN_PACKAGE_DEPENDS "libreoffice-writer, libreoffice-core, ure, libcups2, xdg-utils, fonts-liberation")
set(CPACK_PACKAGING_INSTALL_PREFIX /usr)
set(CPACK_STRIP_FILES ON)
include(CPack)
