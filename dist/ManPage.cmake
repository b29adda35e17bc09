# Writes a gzip-compressed manual page for one program from its own --help and --version,
# through help2man, so the page lists exactly the options, keys, files and exit statuses the
# program's help has. help2man makes sections of "Options:", "Files:" and "Examples:" by
# itself; the help's "Keys ...:" groups become subsections of a KEYS section and its "Exit
# status:" the EXIT STATUS section, through a stand-in of the program that marks them so.
#   cmake -DPROGRAM=path -DNAME=text -DINCLUDE=file.h2m -DOUTPUT=page.1.gz
#         -DHELP2MAN=path -DGZIP=path -P ManPage.cmake
# Both options are first asked directly, each bounded in time, with no display needed
# (QT_QPA_PLATFORM=offscreen): a program that does not answer them would otherwise leave
# help2man waiting on it. Such a program gets a page of the included text only, and a
# warning; the install checks then find its options missing.
get_filename_component(program_name "${PROGRAM}" NAME)
set(ENV{QT_QPA_PLATFORM} offscreen)
set(page "${OUTPUT}.tmp")

set(answers TRUE)
foreach(option --help --version)
  execute_process(COMMAND "${PROGRAM}" ${option} RESULT_VARIABLE status
                  OUTPUT_VARIABLE ignored ERROR_VARIABLE ignored TIMEOUT 20)
  if(NOT status EQUAL 0)
    set(answers FALSE)
  endif()
endforeach()

if(answers)
  # The stand-in has the program's name, which help2man puts in the page's title.
  set(stand_in_folder "${OUTPUT}.help")
  file(MAKE_DIRECTORY "${stand_in_folder}")
  set(stand_in "${stand_in_folder}/${program_name}")
  file(WRITE "${stand_in}"
       "#!/bin/sh\n\"${PROGRAM}\" \"$@\" | sed -e '0,/^Keys /s//*Keys*\\n&/' "
       "-e 's/^Exit status:$/*Exit status*/'\n")
  file(CHMOD "${stand_in}" PERMISSIONS OWNER_READ OWNER_WRITE OWNER_EXECUTE)
  execute_process(COMMAND "${HELP2MAN}" --no-info --section=1 "--name=${NAME}"
                          "--include=${INCLUDE}" "--output=${page}" "${stand_in}"
                  RESULT_VARIABLE status TIMEOUT 60)
  file(REMOVE_RECURSE "${stand_in_folder}")
  if(NOT status EQUAL 0)
    message(FATAL_ERROR "help2man failed on ${program_name}: ${status}")
  endif()
else()
  message(WARNING "${program_name} does not answer --help and --version: its manual page "
                  "holds only the text of ${INCLUDE}")
  string(TOUPPER "${program_name}" title)
  file(READ "${INCLUDE}" text)
  string(REGEX REPLACE "\\[([A-Z ]+)\\]" ".SH \\1" text "${text}")
  file(WRITE "${page}" ".TH ${title} 1\n.SH NAME\n${program_name} \\- ${NAME}\n${text}")
endif()

execute_process(COMMAND "${GZIP}" -9n -c "${page}" OUTPUT_FILE "${OUTPUT}" RESULT_VARIABLE status)
file(REMOVE "${page}")
if(NOT status EQUAL 0)
  file(REMOVE "${OUTPUT}")
  message(FATAL_ERROR "gzip failed on ${program_name}'s manual page: ${status}")
endif()
