# Lists the writable variables of a static library (objdump's symbol table: objects in .data,
# .bss and their thread-local kin) and fails on any that is not an allowed once-built lookup
# table. Run as: cmake -DLIBRARY=<lib.a> -DOBJDUMP=<objdump> -DCXXFILT=<c++filt> -P this file.
#
# The engine keeps everything one conversion reads and writes in its Conversion object; what
# may live at namespace or function-static scope is constant data and these lookup tables,
# built once on first use under the language's thread-safe static initialisation, and one
# per-thread pointer: the log of the conversion the thread is describing files for.
cmake_minimum_required(VERSION 3.22)
set(allowed
  "velmora::(anonymous namespace)::t_speakingFor"
  "velmora::(anonymous namespace)::Table()::table"
  "velmora::RegisterCaptureDevices()::registered"
  "velmora::outputEncoders()::encoders"
  "velmora::VideoCodecs()::rows"
  "velmora::SoundCodecs()::rows"
  "velmora::EngineMain(int, char const* const*, velmora::EngineHost const&)::kUnbuffered")

execute_process(COMMAND ${OBJDUMP} -t ${LIBRARY} OUTPUT_VARIABLE table RESULT_VARIABLE rc)
if(NOT rc EQUAL 0)
  message(FATAL_ERROR "objdump could not read ${LIBRARY}")
endif()
string(REPLACE "\n" ";" lines "${table}")
set(found "")
foreach(line IN LISTS lines)
  # "<address> <flags> O <section> <size> [.hidden] <name>"
  if(NOT line MATCHES " O (\\.t?bss[^ \t]*|\\.t?data[^ \t]*)[ \t]")
    continue()
  endif()
  set(section "${CMAKE_MATCH_1}")
  if(section MATCHES "^\\.data\\.rel\\.ro")
    continue()  # read-only once the program is loaded
  endif()
  string(REGEX MATCH "[^ \t]+$" symbol "${line}")
  if(symbol MATCHES "^DW\\.ref\\.|^_ZGV")
    continue()  # the compiler's own: exception personality, static-initialisation guards
  endif()
  list(APPEND found "${symbol}")
endforeach()
set(writable "")
foreach(symbol IN LISTS found)
  execute_process(COMMAND ${CXXFILT} "${symbol}" OUTPUT_VARIABLE name OUTPUT_STRIP_TRAILING_WHITESPACE)
  if(NOT name IN_LIST allowed)
    list(APPEND writable "${name}")
  endif()
endforeach()
list(REMOVE_DUPLICATES writable)
if(writable)
  string(REPLACE ";" "\n  " shown "${writable}")
  message(FATAL_ERROR "Writable state outside the conversion object in ${LIBRARY}:\n  ${shown}")
endif()
list(LENGTH found count)
message(STATUS "${LIBRARY}: no writable state besides ${count} once-built lookup table entries")
