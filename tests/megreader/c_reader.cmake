# reader.c over the shared library and over the static one: both succeed
# and print the same, every channel's values included.
#   cmake -DSHARED=... -DSTATIC=... [-DEMULATOR=command|arg|...] -DRECORDING=... -DHOME=... -P c_reader.cmake
set(ENV{HOME} ${HOME})
string(REPLACE "|" ";" EMULATOR "${EMULATOR}")
foreach(linked SHARED STATIC)
    execute_process(COMMAND ${EMULATOR} ${${linked}} ${RECORDING} 1000 500 RESULT_VARIABLE status
                    OUTPUT_VARIABLE out_${linked} ERROR_VARIABLE errors)
    if(NOT status EQUAL 0)
        message(FATAL_ERROR "${${linked}} ended with ${status}:\n${errors}")
    endif()
endforeach()
if(NOT out_SHARED STREQUAL out_STATIC)
    message(FATAL_ERROR "over the shared library:\n${out_SHARED}\nover the static one:\n${out_STATIC}")
endif()
string(REGEX MATCHALL "\nvalues [0-9]+:" rows "${out_SHARED}")
list(LENGTH rows count)
if(NOT out_SHARED MATCHES "^133 channels, 30000 points at 1000 Hz, trigger channel 132, 24 trials" OR NOT count EQUAL 133)
    message(FATAL_ERROR "reader.c printed:\n${out_SHARED}")
endif()
message(STATUS "reader.c: the same 133 rows of 500 values over the shared and the static library")
