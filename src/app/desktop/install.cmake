# `cmake --install`: the taxi command, its content, and a desktop entry and AppStream
# metainfo named after the application id (TAXI_APP_ID), with the game's icon.
include(GNUInstallDirs)

configure_file(${CMAKE_CURRENT_LIST_DIR}/app.desktop.in
               ${CMAKE_CURRENT_BINARY_DIR}/${TAXI_APP_ID}.desktop @ONLY)
configure_file(${CMAKE_CURRENT_LIST_DIR}/app.metainfo.xml.in
               ${CMAKE_CURRENT_BINARY_DIR}/${TAXI_APP_ID}.metainfo.xml @ONLY)

install(TARGETS taxi RUNTIME DESTINATION ${CMAKE_INSTALL_BINDIR})
install(DIRECTORY ${TAXI_CONTENT_DIR}/ DESTINATION ${CMAKE_INSTALL_DATADIR}/taxi-town/content)
install(FILES ${CMAKE_CURRENT_BINARY_DIR}/${TAXI_APP_ID}.desktop
        DESTINATION ${CMAKE_INSTALL_DATADIR}/applications)
install(FILES ${CMAKE_CURRENT_BINARY_DIR}/${TAXI_APP_ID}.metainfo.xml
        DESTINATION ${CMAKE_INSTALL_DATADIR}/metainfo)
