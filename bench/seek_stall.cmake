# What a seek costs the render that meets it: one thread pulls 1024-frame buffers while another seeks.
if(NOT INTRO_CORPUS_DIR)
  set(INTRO_CORPUS_DIR ${CMAKE_SOURCE_DIR}/../shared/corpus)
endif()
add_executable(seek_stall ${CMAKE_CURRENT_LIST_DIR}/seek_stall.cpp)
target_link_libraries(seek_stall PRIVATE music)
target_compile_definitions(seek_stall PRIVATE INTRO_CORPUS_DIR="${INTRO_CORPUS_DIR}")
