# Shows that the voice record check refuses an untyped record pointer and accepts typed
# records and a comment that names one: a small lib/dsp/voice tree checked once with a
# good file only and once with a bad one beside it.
# Usage: cmake -DSOURCE_DIR=<repo> -DWORK_DIR=<scratch folder> -P VoiceRecordsRefusal.cmake

set(tree "${WORK_DIR}/voice_records_tree")
file(REMOVE_RECURSE "${tree}")
file(MAKE_DIRECTORY "${tree}/lib/dsp/voice")
file(WRITE "${tree}/lib/dsp/voice/QXVGood.h"
     "struct QXVRecord { float level = 0.0f; };\n"
     "// Once took a const void* record.\n"
     "void apply(const QXVRecord& record, bool jump) noexcept;\n")

function(run_check out_result out_text)
    execute_process(COMMAND "${CMAKE_COMMAND}" -DSOURCE_DIR=${tree} -P "${SOURCE_DIR}/cmake/LintVoiceRecords.cmake"
                    RESULT_VARIABLE result OUTPUT_VARIABLE output ERROR_VARIABLE errors)
    set(${out_result} "${result}" PARENT_SCOPE)
    set(${out_text} "${output}${errors}" PARENT_SCOPE)
endfunction()

run_check(result text)
if(NOT result EQUAL 0)
    message(FATAL_ERROR "a tree of typed records was refused:\n${text}")
endif()

foreach(planted IN ITEMS "void setParameters(const void* record, bool jump) noexcept;"
                         "const void *getCapturedSettings() const noexcept;")
    file(WRITE "${tree}/lib/dsp/voice/QXVBad.h" "${planted}\n")
    run_check(result text)
    if(result EQUAL 0)
        message(FATAL_ERROR "an untyped record was accepted: ${planted}")
    endif()
    if(NOT text MATCHES "QXVBad.h:1:")
        message(FATAL_ERROR "the refusal does not name the planted line:\n${text}")
    endif()
endforeach()
