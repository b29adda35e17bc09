# Run by cmake --install (and by CPack): writes the menu entry for the prefix being
# installed to and installs it into share/applications. Set by the caller: QUORB_DESKTOP_IN,
# QUORB_DESKTOP_NAME, QUORB_DATADIR (relative to the prefix, or absolute), QUORB_DEMO_SUBDIR
# (the demo's folder below it) and QUORB_STAGE (a scratch folder in the build tree).
if(IS_ABSOLUTE "${QUORB_DATADIR}")
  set(datadir "${QUORB_DATADIR}")
else()
  set(datadir "${CMAKE_INSTALL_PREFIX}/${QUORB_DATADIR}")
endif()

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

exec_argument("${datadir}/${QUORB_DEMO_SUBDIR}/rom.bin" QUORB_DEMO_ROM)
exec_argument("${datadir}/${QUORB_DEMO_SUBDIR}/code.bin" QUORB_DEMO_CODE)

# A scratch folder of its own, so that installs running side by side never share a file.
string(RANDOM LENGTH 12 scratch)
set(scratch "${QUORB_STAGE}/${scratch}")
configure_file("${QUORB_DESKTOP_IN}" "${scratch}/${QUORB_DESKTOP_NAME}" @ONLY)
file(INSTALL DESTINATION "${datadir}/applications" TYPE FILE
     FILES "${scratch}/${QUORB_DESKTOP_NAME}")
file(REMOVE_RECURSE "${scratch}")
