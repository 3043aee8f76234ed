# The game for the browser (emscripten): the same libraries, SDL drawing through WebGL, one
# thread, the store in the browser's IndexedDB. The libraries it needs come from one prefix
# (scripts/web-deps) on CMAKE_PREFIX_PATH; nothing of the machine's own /usr/include is
# used. Makes index.html with its index.js, index.wasm and index.data (content and fonts).
# The tests run on the desktop build.

set(CMAKE_NO_SYSTEM_FROM_IMPORTED ON)  # the prefix's SDL2 before emscripten's own SDL headers
add_compile_options(-fexceptions)
add_link_options(-fexceptions)
add_compile_definitions(TAXI_NO_THREADS)
# libc++ 13 keeps coroutines in <experimental/coroutine>; the compiler finds them there, and
# says each time that it will stop doing so in a later version.
include_directories(BEFORE SYSTEM ${PROJECT_SOURCE_DIR}/src/platform/web/compat)
add_compile_options(-Wno-deprecated-experimental-coroutine)

find_package(SDL2 REQUIRED CONFIG)
find_package(SDL2_ttf REQUIRED CONFIG)
find_package(box2d REQUIRED CONFIG)
find_package(SQLite3 REQUIRED)
find_package(Threads REQUIRED)
find_library(TAXI_WEB_ZLIB z REQUIRED)  # FreeType's
if(NOT TARGET SDL2::SDL2)
    add_library(SDL2::SDL2 ALIAS SDL2::SDL2-static)
endif()
if(NOT TARGET SDL2_ttf::SDL2_ttf)
    add_library(SDL2_ttf::SDL2_ttf ALIAS SDL2_ttf::SDL2_ttf-static)
endif()
find_path(TAXI_JSON_INCLUDE nlohmann/json.hpp REQUIRED)
add_library(nlohmann_json::nlohmann_json INTERFACE IMPORTED)
target_include_directories(nlohmann_json::nlohmann_json INTERFACE ${TAXI_JSON_INCLUDE})

foreach(folder engine traffic route gameflow passengers remote ads art render platform/adnet
               platform/headless platform/sdl platform/web)
    add_subdirectory(src/${folder})
endforeach()

add_executable(taxi_page
    src/app/web/WebMain.cpp src/app/GameRun.cpp src/app/GameTypes.cpp src/app/WorldStore.cpp)
target_link_libraries(taxi_page PRIVATE taxi_web taxi_headless taxi_adnet taxi_route taxi_traffic
                                        taxi_gameflow taxi_passengers taxi_remote taxi_ads
                                        ${TAXI_WEB_ZLIB})
target_compile_definitions(taxi_page PRIVATE TAXI_APP_ID="${TAXI_APP_ID}")
set_target_properties(taxi_page PROPERTIES OUTPUT_NAME index SUFFIX ".html")

# Fonts: Debian's DejaVu (fonts-dejavu-core), as the window uses them.
set(TAXI_WEB_FONTS /usr/share/fonts/truetype/dejavu CACHE PATH "Folder of DejaVuSans.ttf")
set(shell ${PROJECT_SOURCE_DIR}/src/app/web/index.html)
target_link_options(taxi_page PRIVATE
    "SHELL:--shell-file ${shell}"
    "SHELL:--preload-file ${PROJECT_SOURCE_DIR}/content@/content"
    "SHELL:--preload-file ${TAXI_WEB_FONTS}/DejaVuSans.ttf@/fonts/DejaVuSans.ttf"
    "SHELL:--preload-file ${TAXI_WEB_FONTS}/DejaVuSans-Bold.ttf@/fonts/DejaVuSans-Bold.ttf"
    -lidbfs.js
    -sENVIRONMENT=web
    -sMINIFY_HTML=0  # its minifier is not packaged
    -sALLOW_MEMORY_GROWTH=1
    -sINITIAL_MEMORY=64MB
    -sEXPORTED_FUNCTIONS=_main,_malloc,_free
    -sEXPORTED_RUNTIME_METHODS=FS)
set_property(TARGET taxi_page APPEND PROPERTY LINK_DEPENDS ${shell})
set_property(TARGET taxi_page APPEND PROPERTY LINK_DEPENDS ${PROJECT_SOURCE_DIR}/content/scenes.json)

# The browser benchmark's floor (bench/web): build/web/bench/floor.html.
add_executable(taxi_page_floor bench/web/Floor.cpp)
target_link_libraries(taxi_page_floor PRIVATE SDL2::SDL2)
set_target_properties(taxi_page_floor PROPERTIES OUTPUT_NAME floor SUFFIX ".html"
                                                 RUNTIME_OUTPUT_DIRECTORY ${CMAKE_BINARY_DIR}/bench)
target_link_options(taxi_page_floor PRIVATE
    "SHELL:--shell-file ${shell}"
    "SHELL:--js-library ${PROJECT_SOURCE_DIR}/src/platform/web/runtime.js"
    -sENVIRONMENT=web
    -sMINIFY_HTML=0)

# The browser test of the download facility (tests/web/fetch_test.mjs):
# build/web/tests/fetch.html.
add_executable(taxi_fetch_probe tests/web/FetchProbe.cpp)
target_link_libraries(taxi_fetch_probe PRIVATE taxi_web)
set_target_properties(taxi_fetch_probe PROPERTIES OUTPUT_NAME fetch SUFFIX ".html"
                                                  RUNTIME_OUTPUT_DIRECTORY ${CMAKE_BINARY_DIR}/tests)
target_link_options(taxi_fetch_probe PRIVATE
    "SHELL:--shell-file ${shell}"
    -sENVIRONMENT=web
    -sMINIFY_HTML=0
    -sEXPORTED_FUNCTIONS=_main,_malloc,_free)
