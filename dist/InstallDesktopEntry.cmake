# Run by cmake --install (and by CPack): writes the menu entry for the prefix being
# installed to and installs it into share/applications. Set by the caller: QUORB_DESKTOP_IN,
# QUORB_DESKTOP_NAME, QUORB_APP_ID, QUORB_BINDIR and QUORB_DATADIR (each relative to the
# prefix, or absolute), QUORB_DEMO_SUBDIR (the demo's folder below the data folder) and
# QUORB_STAGE (a scratch folder in the build tree).
#
# The entry names the program and the demo by their full installed paths, so it works under
# any prefix, also one whose bin folder is not on PATH; %f passes a snapshot opened from a
# file manager.
foreach(var BINDIR DATADIR)
  if(IS_ABSOLUTE "${QUORB_${var}}")
    set(${var} "${QUORB_${var}}")
  else()
    set(${var} "${CMAKE_INSTALL_PREFIX}/${QUORB_${var}}")
  endif()
endforeach()

# One argument of the Exec key: quoted, with ", `, $ and \ escaped inside the quotes; then,
# as for every string in the file, each backslash doubled; and % doubled as a field code.
function(exec_argument path out)
  string(REPLACE "\\" "\\\\" text "${path}")
  string(REPLACE "\"" "\\\"" text "${text}")
  string(REPLACE "`" "\\`" text "${text}")
  string(REPLACE "$" "\\$" text "${text}")
  string(REPLACE "\\" "\\\\" text "\"${text}\"")
  string(REPLACE "%" "%%" text "${text}")
  set(${out} "${text}" PARENT_SCOPE)
endfunction()

exec_argument("${BINDIR}/quorb" QUORB_EXEC)
exec_argument("${DATADIR}/${QUORB_DEMO_SUBDIR}/rom.bin" QUORB_DEMO_ROM)
exec_argument("${DATADIR}/${QUORB_DEMO_SUBDIR}/code.bin" QUORB_DEMO_CODE)
# TryExec is a plain string, not quoted like an argument: only its backslashes are doubled.
string(REPLACE "\\" "\\\\" QUORB_TRY_EXEC "${BINDIR}/quorb")

# A scratch folder of its own, so that installs running side by side never share a file.
string(RANDOM LENGTH 12 scratch)
set(scratch "${QUORB_STAGE}/${scratch}")
configure_file("${QUORB_DESKTOP_IN}" "${scratch}/${QUORB_DESKTOP_NAME}" @ONLY)
file(INSTALL DESTINATION "${DATADIR}/applications" TYPE FILE
     FILES "${scratch}/${QUORB_DESKTOP_NAME}")
file(REMOVE_RECURSE "${scratch}")
