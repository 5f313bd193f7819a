# SPDX-License-Identifier: GPL-3.0-or-later
# Writes the help text of each command as a help2man include section, so that the manual page
# holds every command's options as the program states them.
# Usage: cmake -DCLI=<pennarow-cli> -DSTATIC=<pennarow-cli.h2m> -DOUTPUT=<file> -P command_help.cmake
set(content "[COMMANDS]\n")
foreach(command show set import history undo recover new)
  execute_process(COMMAND ${CLI} ${command} --help OUTPUT_VARIABLE help RESULT_VARIABLE rc)
  if(NOT rc EQUAL 0)
    message(FATAL_ERROR "${CLI} ${command} --help failed")
  endif()
  # roff: a backslash is written \e, and a line may not start with a dot or a quote.
  string(REPLACE "\\" "\\e" help "${help}")
  string(REGEX REPLACE "(^|\n)([.'])" "\\1\\\\&\\2" help "${help}")
  string(APPEND content ".SS ${command}\n.nf\n${help}.fi\n")
endforeach()
file(READ ${STATIC} static)
file(WRITE ${OUTPUT} "${content}\n${static}")
