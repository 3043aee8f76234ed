# The `taxi play` library (the game in a window); included from the folder that builds the
# command.
if(NOT TARGET taxi_play)
    add_library(taxi_play STATIC ${CMAKE_CURRENT_LIST_DIR}/Play.cpp)
    target_include_directories(taxi_play PUBLIC ${PROJECT_SOURCE_DIR}/src)
    target_link_libraries(taxi_play PUBLIC taxi_app taxi_engine taxi_headless taxi_http taxi_sdl taxi_store)
    target_compile_definitions(taxi_play PRIVATE TAXI_CONTENT_DIR="${TAXI_CONTENT_DIR}")
endif()
