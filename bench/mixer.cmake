# Speed of mixVoices against a plain interpolating loop over the same voices.
add_executable(bench_mixer ${CMAKE_CURRENT_LIST_DIR}/bench_mixer.cpp)
target_link_libraries(bench_mixer PRIVATE music_parts test_support benchmark::benchmark)
