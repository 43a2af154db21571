# What `make install` put in place, and how `make uninstall` takes it away.
#   cmake -DACTION=record -DBUILD=build -P InstallRecord.cmake
#     keeps the files of the install just made, DESTDIR included, in
#     build/installed.txt (CMake's own install_manifest.txt is rewritten by
#     every install, the package build's among them);
#   cmake -DACTION=remove -DBUILD=build -DPREFIX=/usr/local -P InstallRecord.cmake
#     removes those files, then the directories they leave empty: under
#     DESTDIR, a staging tree, every one up to DESTDIR itself; in a real
#     install only the program's own (share/doc/tarsen), never the shared
#     hierarchy.
# Both take DESTDIR from the environment.
cmake_minimum_required(VERSION 3.20)
set(record "${BUILD}/installed.txt")
set(destdir "$ENV{DESTDIR}")
string(REGEX REPLACE "/+$" "" destdir "${destdir}")

if(ACTION STREQUAL "record")
  file(STRINGS "${BUILD}/install_manifest.txt" installed)
  list(TRANSFORM installed PREPEND "${destdir}")
  string(JOIN "\n" content ${installed})
  file(WRITE "${record}" "${content}\n")
  return()
endif()

if(NOT ACTION STREQUAL "remove")
  message(FATAL_ERROR "ACTION is record or remove")
endif()
if(NOT EXISTS "${record}")
  message(FATAL_ERROR "${record} is missing: nothing that make install put in place is known")
endif()
string(REGEX REPLACE "/+$" "" root "${destdir}${PREFIX}")
file(STRINGS "${record}" installed)
foreach(path IN LISTS installed)
  string(FIND "${path}" "${root}/" at)
  if(NOT at EQUAL 0)
    message(FATAL_ERROR "${path} was installed, not under ${root}: "
                        "uninstall with the DESTDIR and PREFIX of that install")
  endif()
endforeach()

if(destdir)
  set(stop "${destdir}")
else()
  set(stop "${root}/share/doc")
endif()
set(directories "")
foreach(path IN LISTS installed)
  if(EXISTS "${path}" OR IS_SYMLINK "${path}")
    message(STATUS "Removing: ${path}")
    file(REMOVE "${path}")
  else()
    message(STATUS "Already gone: ${path}")
  endif()
  get_filename_component(directory "${path}" DIRECTORY)
  string(FIND "${directory}" "${stop}/" at)
  while(at EQUAL 0)
    list(APPEND directories "${directory}")
    get_filename_component(directory "${directory}" DIRECTORY)
    string(FIND "${directory}" "${stop}/" at)
  endwhile()
endforeach()

# Deepest first (a directory sorts after its parent), each only when empty.
list(REMOVE_DUPLICATES directories)
list(SORT directories ORDER DESCENDING)
foreach(directory IN LISTS directories)
  file(GLOB left LIST_DIRECTORIES true "${directory}/*" "${directory}/.*")
  if(IS_DIRECTORY "${directory}" AND NOT left)
    message(STATUS "Removing: ${directory}/")
    file(REMOVE_RECURSE "${directory}")
  endif()
endforeach()
file(REMOVE "${record}")
