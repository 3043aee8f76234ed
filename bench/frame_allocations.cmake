# Allocations frame by frame of the bundled game played by the autoplayer, headless and in a
# window (see FrameAllocations.cpp).
add_executable(frame_allocations ${CMAKE_CURRENT_LIST_DIR}/FrameAllocations.cpp
                                 ${CMAKE_CURRENT_LIST_DIR}/AllocationCounter.cpp)
target_link_libraries(frame_allocations PRIVATE taxi_app taxi_play)
target_compile_definitions(frame_allocations PRIVATE TAXI_CONTENT_DIR="${TAXI_CONTENT_DIR}")
# Headless, with and without a trace: through the first level's end and the reload of the
# next, every steady frame allocates nothing.
add_test(NAME FrameAllocations.HeadlessSteadyFramesAllocateNothing
         COMMAND frame_allocations 1200)
add_test(NAME FrameAllocations.TracedSteadyFramesAllocateNothing
         COMMAND frame_allocations --trace 1200)
