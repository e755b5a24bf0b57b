# Loading the whole corpus once, beside reading its bytes once.
if(NOT INTRO_CORPUS_DIR)
  set(INTRO_CORPUS_DIR ${CMAKE_SOURCE_DIR}/../shared/corpus)
endif()
add_executable(bench_music_load ${CMAKE_CURRENT_LIST_DIR}/bench_music_load.cpp)
target_link_libraries(bench_music_load PRIVATE music_parts test_support benchmark::benchmark)
target_compile_definitions(bench_music_load PRIVATE INTRO_CORPUS_DIR="${INTRO_CORPUS_DIR}")
