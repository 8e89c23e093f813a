# Writes torbalo-grep's manual page from its --help, so the two never differ.
# GREP: the program; OUT: the page to write (gzipped beside it as OUT.gz); VERSION.
execute_process(COMMAND ${GREP} --help OUTPUT_VARIABLE help RESULT_VARIABLE rc
                ENCODING UTF8)
if(NOT rc EQUAL 0)
    message(FATAL_ERROR "${GREP} --help failed: ${rc}")
endif()
# roff: a backslash is written \e, a minus sign \-, and a line may not open with a dot.
string(REPLACE "\\" "\\e" help "${help}")
string(REPLACE "-" "\\-" help "${help}")
string(REGEX REPLACE "(^|\n)([.'])" "\\1\\\\&\\2" help "${help}")
string(FIND "${help}" "\n\n" usageEnd)
string(SUBSTRING "${help}" 0 ${usageEnd} usage)
string(SUBSTRING "${help}" ${usageEnd} -1 body)
string(REGEX REPLACE "^\n+" "" body "${body}")
string(REGEX REPLACE "\n+$" "" body "${body}")
# "Usage: " and the indent that lines up the forms under it.
string(REGEX REPLACE "^Usage: " "" usage "${usage}")
string(REGEX REPLACE "\n       " "\n" usage "${usage}")
file(WRITE ${OUT} ".TH TORBALO\\-GREP 1 \"\" \"torbalo ${VERSION}\" \"User Commands\"
.SH NAME
torbalo\\-grep \\- search and replace text in many files, in any Japanese encoding
.SH SYNOPSIS
.nf
${usage}
.fi
.SH DESCRIPTION
torbalo\\-grep runs the searches, replaces and undos of the torbalo window
without a window. It reads files in the encoding they are in (Shift\\-JIS,
EUC\\-JP, ISO\\-2022\\-JP, UTF\\-8, UTF\\-16, UTF\\-32) and prints its results
in UTF\\-8.
.PP
.nf
${body}
.fi
.SH FILES
.TP
.I ~/.config/torbalo/torbalo.ini
settings of an installed copy (\\fB$XDG_CONFIG_HOME\\fR); a copy run from its
own folder keeps them beside the program.
.TP
.I ~/.local/state/torbalo/log/
replace journals of an installed copy (\\fB$XDG_STATE_HOME\\fR), shared with the window.
.SH SEE ALSO
.BR torbalo (1)
")
execute_process(COMMAND gzip -9nf ${OUT} RESULT_VARIABLE rc)
if(NOT rc EQUAL 0)
    message(FATAL_ERROR "gzip ${OUT} failed: ${rc}")
endif()
