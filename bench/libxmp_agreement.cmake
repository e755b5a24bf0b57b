# Our engine against libxmp on module files (XM or MOD): song length and loudness envelope. Built only
# when libxmp is installed; it is used by this program alone.
find_package(PkgConfig QUIET)
if(PKG_CONFIG_FOUND AND TARGET music)
  pkg_check_modules(LIBXMP QUIET IMPORTED_TARGET libxmp)
  if(LIBXMP_FOUND)
    add_executable(libxmp_agreement ${CMAKE_CURRENT_LIST_DIR}/libxmp_agreement.cpp)
    target_link_libraries(libxmp_agreement PRIVATE music PkgConfig::LIBXMP)
  endif()
endif()
