# The floor bench/window_bench.sh measures the game against (see WindowFloor.cpp).
add_executable(window_floor ${CMAKE_CURRENT_LIST_DIR}/WindowFloor.cpp)
target_link_libraries(window_floor PRIVATE SDL2::SDL2)
