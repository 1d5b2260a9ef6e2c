# cmake -DBUNDLE=<dir.lv2> -P Lv2Validate.cmake
# Validates every Turtle file of an LV2 bundle with lv2_validate (Debian lv2-dev), which checks them with
# sord_validate (Debian sordi) against the LV2 vocabulary bundles (core.lv2, atom.lv2, ...) it reads
# from a fixed folder.

find_program(lv2_validate lv2_validate)
if(NOT lv2_validate)
    message(FATAL_ERROR "lv2_validate not found: install Debian's lv2-dev")
endif()
find_program(sord_validate sord_validate)
if(NOT sord_validate)
    message(FATAL_ERROR "sord_validate not found: lv2_validate runs it; install Debian's sordi")
endif()

# The script names that folder in one line, LV2DIR="...": without its bundles every check would fail
# for the wrong reason.
file(STRINGS "${lv2_validate}" dir_line REGEX "^LV2DIR=")
if(dir_line)
    string(REGEX REPLACE "^LV2DIR=\"?([^\"]*)\"?$" "\\1" vocabulary_dir "${dir_line}")
    if(NOT EXISTS "${vocabulary_dir}/core.lv2/lv2core.ttl")
        message(FATAL_ERROR "lv2_validate reads the LV2 vocabularies from ${vocabulary_dir}, which lacks core.lv2")
    endif()
endif()

file(GLOB turtle_files "${BUNDLE}/*.ttl")
if(NOT turtle_files)
    message(FATAL_ERROR "no .ttl files in ${BUNDLE}: the LV2 bundle is not built")
endif()

execute_process(COMMAND "${lv2_validate}" ${turtle_files}
    RESULT_VARIABLE result OUTPUT_VARIABLE output ERROR_VARIABLE errors)
message("${output}${errors}")
if(NOT result EQUAL 0 OR "${output}${errors}" MATCHES "(^|\n)error:")
    message(FATAL_ERROR "lv2_validate finds errors in ${BUNDLE} (exit ${result})")
endif()
