# Autoplay benchmarks: the five levels of the bundled content played by `taxi sim --autoplay`
# in process (game seconds per wall second), and loading the game scene.
# With the `taxi` command's own physics timer, so that it runs as that command does.
add_executable(autoplay_bench ${CMAKE_CURRENT_LIST_DIR}/AutoplayBench.cpp
                              ${PROJECT_SOURCE_DIR}/src/app/PhysicsTimer.cpp)
target_link_libraries(autoplay_bench PRIVATE taxi_app benchmark::benchmark)
target_compile_definitions(autoplay_bench PRIVATE TAXI_CONTENT_DIR="${TAXI_CONTENT_DIR}")
