# QvxReadmeSections: writes the administrator's part of README.md (INPUT) to
# OUTPUT: the "## " sections that come before "## Building and testing", with
# the program named as installed instead of by its build-tree path.
file(READ ${INPUT} readme)
string(FIND "${readme}" "\n## " first)
string(FIND "${readme}" "\n## Building and testing\n" last)
if(first EQUAL -1 OR last EQUAL -1 OR NOT first LESS last)
  message(FATAL_ERROR "${INPUT}: no sections before \"## Building and testing\"")
endif()
math(EXPR length "${last} - ${first}")
string(SUBSTRING "${readme}" ${first} ${length} sections)
string(REPLACE "build/quorvex-bridge" "quorvex-bridge" sections "${sections}")
file(WRITE ${OUTPUT} "# Quorvex bridge\n${sections}\n")
