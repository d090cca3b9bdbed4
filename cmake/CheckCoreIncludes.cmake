# Run as a test: fails when the core reaches for the windows. Outside the
# qt/ folders no source may include a Qt header or a qt/ header, and below
# app/ no room may include anything from app/ (app's own core files and
# the CLI compose the rooms and may).
#   cmake -DSRC=<source folder> -P CheckCoreIncludes.cmake
file(GLOB_RECURSE sources ${SRC}/*.h ${SRC}/*.cpp)
set(bad "")
foreach(f IN LISTS sources)
  file(RELATIVE_PATH rel ${SRC} ${f})
  if(rel MATCHES "(^|/)qt/" OR rel STREQUAL "app/main.cpp")
    continue()
  endif()
  file(STRINGS ${f} lines REGEX "^[ \t]*#[ \t]*include")
  foreach(line IN LISTS lines)
    if(line MATCHES "<Q[A-Za-z0-9_]*>" OR line MATCHES "<Qt[A-Za-z0-9_]*/" OR line MATCHES "\"[A-Za-z_]+/qt/")
      string(APPEND bad "  ${rel}: ${line}\n")
    elseif(NOT rel MATCHES "^(app|cli)/" AND line MATCHES "\"app/")
      string(APPEND bad "  ${rel}: ${line}\n")
    endif()
  endforeach()
endforeach()
if(bad)
  message(FATAL_ERROR "Core sources that include the windows or app/:\n${bad}")
endif()
