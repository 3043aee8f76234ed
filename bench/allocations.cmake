# Heap allocations in the steady frames of an autoplay run; a test fails when one allocates.
add_executable(steady_allocations ${CMAKE_CURRENT_LIST_DIR}/SteadyAllocations.cpp
                                  ${CMAKE_CURRENT_LIST_DIR}/AllocationCounter.cpp)
target_link_libraries(steady_allocations PRIVATE taxi_app)
target_compile_definitions(steady_allocations PRIVATE TAXI_CONTENT_DIR="${TAXI_CONTENT_DIR}")
add_test(NAME SteadyAllocations.AutoplayDrivingAllocatesNothing COMMAND steady_allocations)
