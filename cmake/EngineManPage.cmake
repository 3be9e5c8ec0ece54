# cmake -DENGINE=<velmora-engine> -DTEMPLATE=<velmora-engine.1.in> -DOUTPUT=<velmora-engine.1>
#       -DVERSION=<x.y.z> -P EngineManPage.cmake
# Fills the manual page's option groups from the engine's own help (`velmora-engine -h`), so the
# page lists every option the program takes. Every group the help prints needs its "@<group>@"
# place in the template; a group without one fails the build.
cmake_minimum_required(VERSION 3.22)

# The help ends the program with status 1, as every information option does.
execute_process(COMMAND ${ENGINE} -h OUTPUT_VARIABLE help ERROR_QUIET)
file(READ ${TEMPLATE} page)

# roff: backslashes doubled, hyphens as minus signs, no line may begin with a control character.
function(roff_escape text out)
  string(REPLACE "\\" "\\\\" text "${text}")
  string(REPLACE "-" "\\-" text "${text}")
  set(${out} "${text}" PARENT_SCOPE)
endfunction()

string(REPLACE "\n" ";" lines "${help}")
set(group "")
set(groups "")
foreach(line IN LISTS lines)
  if(line MATCHES "^([A-Za-z/ ]+ options):$")
    set(group "${CMAKE_MATCH_1}")
    list(APPEND groups "${group}")
    set(entries_${group} "")
  elseif(line MATCHES "^-([^ ]+)( ([^ ].*[^ ]|[^ ]))?  +(.*)$" AND group)
    roff_escape("${CMAKE_MATCH_1}" name)
    roff_escape("${CMAKE_MATCH_3}" arg)
    roff_escape("${CMAKE_MATCH_4}" text)
    set(entry ".TP\n.B \\-${name}")
    if(arg)
      set(entry ".TP\n.BI \"\\-${name} \" \"${arg}\"")
    endif()
    string(APPEND entries_${group} "${entry}\n\\&${text}\n")
  endif()
endforeach()

if(NOT groups)
  message(FATAL_ERROR "${ENGINE} -h printed no option groups")
endif()
foreach(group IN LISTS groups)
  string(FIND "${page}" "@${group}@" at)
  if(at LESS 0)
    message(FATAL_ERROR "${TEMPLATE} has no place for \"${group}\"")
  endif()
  string(REGEX REPLACE "\n$" "" entries "${entries_${group}}")
  string(REPLACE "@${group}@" "${entries}" page "${page}")
endforeach()
if(page MATCHES "@[A-Za-z/ ]+ options@")
  message(FATAL_ERROR "${TEMPLATE} names a group the engine does not print: ${CMAKE_MATCH_0}")
endif()
string(REPLACE "@VERSION@" "${VERSION}" page "${page}")
file(WRITE ${OUTPUT} "${page}")
