# The Windows download, build-windows/tarnwick-windows.zip: the programs, the library and a README for Windows
# users, under one folder. Built by the target windows_dist (`make windows-dist`).

# Every file of the download, as SOURCE|PATH-IN-THE-FOLDER: the one list to extend.
set(windowsDistFiles
  "$<TARGET_FILE:intro>|intro.exe"
  "$<TARGET_FILE:xmplay>|xmplay.exe"
  "${CMAKE_SOURCE_DIR}/docs/windows/README.txt|README.txt"
  "${CMAKE_SOURCE_DIR}/include/tarnwick/xm.h|include/tarnwick/xm.h"
  "${CMAKE_SOURCE_DIR}/include/tarnwick/xm_device.h|include/tarnwick/xm_device.h"
  "${CMAKE_SOURCE_DIR}/include/tarnwick/xm.hpp|include/tarnwick/xm.hpp"
  "$<TARGET_FILE:tarnwick-xm>|bin/tarnwick-xm.dll"
  "$<TARGET_FILE:tarnwick-xm-device>|bin/tarnwick-xm-device.dll"
  "$<TARGET_LINKER_FILE:tarnwick-xm>|lib/libtarnwick-xm.dll.a"
  "$<TARGET_LINKER_FILE:tarnwick-xm-device>|lib/libtarnwick-xm-device.dll.a"
  "$<TARGET_FILE:tarnwick-xm-static>|lib/libtarnwick-xm.a"
  "$<TARGET_FILE:tarnwick-xm-device-static>|lib/libtarnwick-xm-device.a"
  "${CMAKE_BINARY_DIR}/music/tarnwick-xm.def|lib/tarnwick-xm.def"
  "${CMAKE_BINARY_DIR}/music/tarnwick-xm-device.def|lib/tarnwick-xm-device.def"
  "${CMAKE_BINARY_DIR}/music/tarnwick-xm.pc|lib/pkgconfig/tarnwick-xm.pc"
  "${CMAKE_BINARY_DIR}/music/tarnwick-xm-static.pc|lib/pkgconfig/tarnwick-xm-static.pc"
  "${CMAKE_BINARY_DIR}/music/tarnwick-xm-device.pc|lib/pkgconfig/tarnwick-xm-device.pc"
  "${CMAKE_BINARY_DIR}/music/tarnwick-xm-device-static.pc|lib/pkgconfig/tarnwick-xm-device-static.pc"
  "${CMAKE_SOURCE_DIR}/examples/xm_render.c|examples/xm_render.c"
  "${CMAKE_SOURCE_DIR}/examples/xm_game.c|examples/xm_game.c"
)

set(windowsDistName tarnwick-windows)
set(windowsDistZip ${CMAKE_BINARY_DIR}/${windowsDistName}.zip)

set(copies "")
set(sources "")
foreach(entry ${windowsDistFiles})
  string(REPLACE "|" ";" parts "${entry}")
  list(GET parts 0 source)
  list(GET parts 1 path)
  list(APPEND copies COMMAND ${CMAKE_COMMAND} -E copy ${source} ${windowsDistName}/${path})
  # Programs, DLLs and archives go without their debug information, a tenth of their size.
  if(path MATCHES "\\.(exe|dll)$")
    list(APPEND copies COMMAND ${CMAKE_STRIP} ${windowsDistName}/${path})
  elseif(path MATCHES "\\.a$")
    list(APPEND copies COMMAND ${CMAKE_STRIP} --strip-debug ${windowsDistName}/${path})
  endif()
  list(APPEND sources ${source})
endforeach()
set(stage ${CMAKE_BINARY_DIR}/windows_dist)
file(MAKE_DIRECTORY ${stage})
add_custom_command(OUTPUT ${windowsDistZip}
  COMMAND ${CMAKE_COMMAND} -E rm -rf ${windowsDistName} ${windowsDistZip}
  ${copies}
  COMMAND ${CMAKE_COMMAND} -E tar cf ${windowsDistZip} --format=zip ${windowsDistName}
  WORKING_DIRECTORY ${stage}
  DEPENDS ${sources} intro xmplay tarnwick-xm tarnwick-xm-device tarnwick-xm-static tarnwick-xm-device-static
  COMMAND_EXPAND_LISTS
  COMMENT "Packing ${windowsDistName}.zip")
add_custom_target(windows_dist ALL DEPENDS ${windowsDistZip})
