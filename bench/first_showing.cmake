# A screen's first showing in the window: its pictures painted at their size and its texts
# laid out, beside the floor of making their textures (see FirstShowingBench.cpp).
add_executable(first_showing_bench ${CMAKE_CURRENT_LIST_DIR}/FirstShowingBench.cpp)
target_link_libraries(first_showing_bench PRIVATE taxi_sdl benchmark::benchmark)
