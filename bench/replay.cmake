# Render speed of the whole music engine (loader, replay, mixer, audio pass) on the corpus.
if(NOT INTRO_CORPUS_DIR)
  set(INTRO_CORPUS_DIR ${CMAKE_SOURCE_DIR}/../shared/corpus)
endif()
add_executable(bench_replay ${CMAKE_CURRENT_LIST_DIR}/bench_replay.cpp)
target_link_libraries(bench_replay PRIVATE music_parts test_support benchmark::benchmark)
target_compile_definitions(bench_replay PRIVATE INTRO_CORPUS_DIR="${INTRO_CORPUS_DIR}")
