# Route benchmarks: building a long route, one approach step of the following routine, and a
# whole lap driven through the frame loop.
add_executable(route_bench
    ${CMAKE_CURRENT_LIST_DIR}/RouteBench.cpp
    ${CMAKE_CURRENT_LIST_DIR}/AllocationCounter.cpp)
target_link_libraries(route_bench PRIVATE taxi_route benchmark::benchmark)
