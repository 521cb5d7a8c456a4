# What an installed copy consists of; the Debian package (debian/) is made of this install.
#   bin/velmora, lib/velmora/libvelmora-office.so (loaded on the office's first use),
#   share/velmora/Velmora.doc (the sample template: its presence marks an installed copy) and
#   Velmora-markers.doc (the sample of the markers), the menu
#   entry, the icons in the hicolor theme, the AppStream metainfo and the manual page in English
#   and Russian.
# Included after the executable and the template targets exist; GNUInstallDirs is already included.

# The menu entry, the metainfo and the window's app id share one reverse-DNS name. The project has
# no domain of its own yet: the name is under example.org, as the maintainer's address is.
set(VELMORA_APP_ID "org.example.velmora")
target_compile_definitions(velmora_app PRIVATE VELMORA_APP_ID="${VELMORA_APP_ID}")

install(TARGETS velmora RUNTIME DESTINATION ${CMAKE_INSTALL_BINDIR})
install(TARGETS velmora_office_module LIBRARY DESTINATION ${CMAKE_INSTALL_LIBDIR}/velmora)
install(FILES ${velmora_template_out} ${velmora_markers_template_out} DESTINATION ${CMAKE_INSTALL_DATADIR}/velmora)
install(FILES ${PROJECT_SOURCE_DIR}/data/velmora.desktop DESTINATION ${CMAKE_INSTALL_DATADIR}/applications
        RENAME ${VELMORA_APP_ID}.desktop)

configure_file(${PROJECT_SOURCE_DIR}/data/velmora.metainfo.xml.in
               ${PROJECT_BINARY_DIR}/data/${VELMORA_APP_ID}.metainfo.xml @ONLY)
install(FILES ${PROJECT_BINARY_DIR}/data/${VELMORA_APP_ID}.metainfo.xml DESTINATION ${CMAKE_INSTALL_DATADIR}/metainfo)

install(FILES ${PROJECT_SOURCE_DIR}/data/velmora.1 DESTINATION ${CMAKE_INSTALL_MANDIR}/man1)
install(FILES ${PROJECT_SOURCE_DIR}/data/velmora.ru.1 DESTINATION ${CMAKE_INSTALL_MANDIR}/ru/man1 RENAME velmora.1)

# The icons, drawn at build time from the program's own 32x32 pixel art: the scalable one with one
# square per pixel, the others rendered from it (cmake/DrawIcon.cpp).
set(VELMORA_ICON_SIZES 16 22 24 32 48 64 128 256)
add_executable(velmora_draw_icon ${CMAKE_CURRENT_LIST_DIR}/DrawIcon.cpp)
target_link_libraries(velmora_draw_icon PRIVATE Qt6::Gui)
set_target_properties(velmora_draw_icon PROPERTIES AUTOMOC OFF RUNTIME_OUTPUT_DIRECTORY ${PROJECT_BINARY_DIR}/tools)
set(velmora_icon_src ${PROJECT_SOURCE_DIR}/src/ui/images/mainicon.xpm)
set(velmora_icon_dir ${PROJECT_BINARY_DIR}/icons/hicolor)
set(velmora_icons ${velmora_icon_dir}/scalable/apps/velmora.svg)
install(FILES ${velmora_icon_dir}/scalable/apps/velmora.svg DESTINATION ${CMAKE_INSTALL_DATADIR}/icons/hicolor/scalable/apps)
foreach(size ${VELMORA_ICON_SIZES})
  list(APPEND velmora_icons ${velmora_icon_dir}/${size}x${size}/apps/velmora.png)
  install(FILES ${velmora_icon_dir}/${size}x${size}/apps/velmora.png
          DESTINATION ${CMAKE_INSTALL_DATADIR}/icons/hicolor/${size}x${size}/apps)
endforeach()
add_custom_command(
  OUTPUT ${velmora_icons}
  COMMAND velmora_draw_icon ${velmora_icon_src} ${velmora_icon_dir} velmora ${VELMORA_ICON_SIZES}
  DEPENDS velmora_draw_icon ${velmora_icon_src}
  COMMENT "Drawing the icons"
  VERBATIM)
add_custom_target(velmora_icons ALL DEPENDS ${velmora_icons})
