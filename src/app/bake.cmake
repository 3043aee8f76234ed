# The `taxi bake` library; included from the folder that builds the command.
if(NOT TARGET taxi_bake)
    add_library(taxi_bake STATIC ${CMAKE_CURRENT_LIST_DIR}/Bake.cpp)
    target_include_directories(taxi_bake PUBLIC ${PROJECT_SOURCE_DIR}/src)
    target_link_libraries(taxi_bake PUBLIC taxi_engine)
endif()
