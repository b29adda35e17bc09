# The layer rules, checked the way the build applies them (run by CTest with cmake -P).
#
# With TARGET: compiles small probe sources with that layer's include paths exactly as its own
# sources get them (FLAGS, a response file of -I options written at generation time). The
# headers of SEES (separated by |) must compile together; each header of BLIND must fail, and
# fail because that very header is not found, so that a probe broken in some other way is not
# taken for a rule that holds.
#   cmake -DTARGET=quorb_core -DCOMPILER=c++ -DFLAGS=f.rsp -DWORK=dir -DSEES=a.h|b.h
#         -DBLIND=c.h|d.h -P LayerCheck.cmake
#
# With FOLDERS (separated by |): every quoted include in those folders' sources names its
# folder and never climbs out with "..". A bare "Name.h" would be found beside the including
# file, outside any view, and so would a relative path: either would let a layer reach past
# its include paths.
#   cmake -DSOURCE_DIR=root -DFOLDERS=core|machine -P LayerCheck.cmake
cmake_minimum_required(VERSION 3.25)

if(DEFINED FOLDERS)
  string(REPLACE "|" ";" folders "${FOLDERS}")
  string(REPLACE ";" "|" layer_names "${folders}")
  set(bad "")
  foreach(folder ${folders})
    file(GLOB sources "${SOURCE_DIR}/${folder}/*.cpp" "${SOURCE_DIR}/${folder}/*.h")
    foreach(source ${sources})
      file(STRINGS "${source}" includes REGEX "^[ \t]*#[ \t]*include[ \t]*\"")
      foreach(line ${includes})
        string(REGEX REPLACE "^[^\"]*\"([^\"]*)\".*" "\\1" name "${line}")
        if(NOT name MATCHES "^(${layer_names})/[^/]+$")
          file(RELATIVE_PATH where "${SOURCE_DIR}" "${source}")
          string(APPEND bad "\n  ${where}: #include \"${name}\"")
        endif()
      endforeach()
    endforeach()
  endforeach()
  if(bad)
    message(FATAL_ERROR "includes that do not name a layer's folder:${bad}")
  endif()
  return()
endif()

file(REMOVE_RECURSE "${WORK}")
file(MAKE_DIRECTORY "${WORK}")

# Compiles a probe of the given lines; sets probe_result and probe_output.
function(probe name text)
  file(WRITE "${WORK}/${name}.cpp" "${text}")
  execute_process(
    COMMAND "${COMPILER}" -std=c++20 -fsyntax-only "@${FLAGS}" "${WORK}/${name}.cpp"
    WORKING_DIRECTORY "${WORK}"
    RESULT_VARIABLE result
    OUTPUT_VARIABLE output
    ERROR_VARIABLE output)
  set(probe_result "${result}" PARENT_SCOPE)
  set(probe_output "${output}" PARENT_SCOPE)
endfunction()

set(problems "")

string(REPLACE "|" ";" sees "${SEES}")
set(text "")
foreach(header ${sees})
  string(APPEND text "#include \"${header}\"\n")
endforeach()
probe(sees "${text}")
if(NOT probe_result EQUAL 0)
  list(JOIN sees ", " names)
  string(APPEND problems "\n${TARGET} should see ${names} but does not:\n${probe_output}")
endif()

string(REPLACE "|" ";" blind "${BLIND}")
set(n 0)
foreach(header ${blind})
  math(EXPR n "${n} + 1")
  probe(blind${n} "#include \"${header}\"\n")
  # GCC: "NAME: No such file or directory"; Clang: "'NAME' file not found".
  string(REGEX REPLACE "([][+.*()^$?|\\\\])" "\\\\\\1" pattern "${header}")
  if(probe_result EQUAL 0)
    string(APPEND problems "\n${TARGET} sees ${header}, which is not in its layers")
  elseif(NOT probe_output MATCHES "${pattern}'?:? (No such file|file not found)")
    string(APPEND problems "\nthe probe of ${header} for ${TARGET} failed otherwise:\n${probe_output}")
  endif()
endforeach()

if(problems)
  message(FATAL_ERROR "${problems}")
endif()
message(STATUS "${TARGET}: sees ${SEES}; blind to ${BLIND}")
