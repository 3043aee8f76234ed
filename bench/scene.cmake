# Scene loading benchmarks: a scene file of 1,000 to 100,000 root objects read, parsed and
# built, and the building alone.
add_executable(scene_bench ${CMAKE_CURRENT_LIST_DIR}/SceneBench.cpp)
target_link_libraries(scene_bench PRIVATE taxi_engine benchmark::benchmark)
