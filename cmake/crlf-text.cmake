# cmake -DINPUT=FILE -DOUTPUT=FILE -P crlf-text.cmake
# Writes the text of INPUT to OUTPUT with every line ended by CR LF, as Windows programs read
# text; a line that already ends so is left as it is.
if(NOT DEFINED INPUT OR NOT DEFINED OUTPUT)
  message(FATAL_ERROR "usage: cmake -DINPUT=FILE -DOUTPUT=FILE -P crlf-text.cmake")
endif()
file(READ ${INPUT} text)
string(REPLACE "\r\n" "\n" text "${text}")
string(REPLACE "\n" "\r\n" text "${text}")
file(WRITE ${OUTPUT} "${text}")
