# `cmake --install`: the taxi command and the window program it hands play to, its content,
# and a desktop entry and AppStream metainfo named after the application id (TAXI_APP_ID),
# with the game's icon.
include(GNUInstallDirs)

configure_file(${CMAKE_CURRENT_LIST_DIR}/app.desktop.in
               ${CMAKE_CURRENT_BINARY_DIR}/${TAXI_APP_ID}.desktop @ONLY)
configure_file(${CMAKE_CURRENT_LIST_DIR}/app.metainfo.xml.in
               ${CMAKE_CURRENT_BINARY_DIR}/${TAXI_APP_ID}.metainfo.xml @ONLY)

install(TARGETS taxi taxi-window RUNTIME DESTINATION ${CMAKE_INSTALL_BINDIR})
install(DIRECTORY ${TAXI_CONTENT_DIR}/ DESTINATION ${CMAKE_INSTALL_DATADIR}/taxi-town/content)
install(FILES ${CMAKE_CURRENT_BINARY_DIR}/${TAXI_APP_ID}.desktop
        DESTINATION ${CMAKE_INSTALL_DATADIR}/applications)
install(FILES ${CMAKE_CURRENT_BINARY_DIR}/${TAXI_APP_ID}.metainfo.xml
        DESTINATION ${CMAKE_INSTALL_DATADIR}/metainfo)

# The icon is painted at build time by the game's art code.
find_path(STB_INCLUDE_DIR stb/stb_image_write.h REQUIRED)
add_executable(taxi_icon ${CMAKE_CURRENT_LIST_DIR}/MakeIcon.cpp)
target_link_libraries(taxi_icon PRIVATE taxi_art)
target_include_directories(taxi_icon SYSTEM PRIVATE ${STB_INCLUDE_DIR})
set(TAXI_ICON ${CMAKE_CURRENT_BINARY_DIR}/${TAXI_APP_ID}.png)
add_custom_command(OUTPUT ${TAXI_ICON} COMMAND taxi_icon ${TAXI_ICON} DEPENDS taxi_icon
                   COMMENT "Painting the desktop icon")
add_custom_target(taxi_desktop_icon ALL DEPENDS ${TAXI_ICON})
install(FILES ${TAXI_ICON} DESTINATION ${CMAKE_INSTALL_DATADIR}/icons/hicolor/256x256/apps)
