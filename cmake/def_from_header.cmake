# Writes a module-definition (.def) file that exports every function the public C header declares, so the
# import library MSVC users make from it follows the header as it changes.
# Inputs: HEADER (the C header), OUTPUT (.def), LIBRARY (the DLL's name without .dll).
file(READ "${HEADER}" text)
# Comments and preprocessor lines name functions too (in prose, in macros): only declarations count.
string(REGEX REPLACE "/\\*([^*]|\\*+[^*/])*\\*+/" " " text "${text}")
string(REGEX REPLACE "//[^\n]*" "" text "${text}")
string(REGEX REPLACE "(^|\n)[ \t]*#[^\n]*" "\\1" text "${text}")
# A declaration: the name, white space perhaps, then its parameter list. Function pointer types are
# written (*Name) and do not match.
string(REGEX MATCHALL "[A-Za-z_][A-Za-z0-9_]*[ \t\n]*\\(" calls "${text}")
set(names "")
foreach(call ${calls})
  string(REGEX REPLACE "[ \t\n]*\\($" "" name "${call}")
  if(name MATCHES "^txm[A-Z]")
    list(APPEND names ${name})
  endif()
endforeach()
list(REMOVE_DUPLICATES names)
list(SORT names)
if(NOT names)
  message(FATAL_ERROR "${HEADER} declares no txm function")
endif()
list(JOIN names "\n  " exports)
file(WRITE "${OUTPUT}.new" "LIBRARY ${LIBRARY}.dll\nEXPORTS\n  ${exports}\n")
file(COPY_FILE "${OUTPUT}.new" "${OUTPUT}" ONLY_IF_DIFFERENT)
file(REMOVE "${OUTPUT}.new")
