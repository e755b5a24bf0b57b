# Speed of composeFrame on the recorder's headless set-up against copying the bytes a frame touches.
add_executable(bench_compose_frame ${CMAKE_CURRENT_LIST_DIR}/bench_compose_frame.cpp)
target_link_libraries(bench_compose_frame PRIVATE app test_support benchmark::benchmark)
