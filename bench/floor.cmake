# The floor program of the window benchmarks: a window that only clears and presents.
add_executable(floor_window ${CMAKE_CURRENT_LIST_DIR}/floor/FloorWindow.cpp)
target_link_libraries(floor_window PRIVATE SDL2::SDL2)
