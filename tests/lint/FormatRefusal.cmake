# Shows that the format check refuses a badly wrapped file and accepts a formatted one:
# a small tree with the repository's .clang-format, checked once with a good file only
# and once with a bad one beside it.
# Usage: cmake -DSOURCE_DIR=<repo> -DWORK_DIR=<scratch folder> -P FormatRefusal.cmake

set(tree "${WORK_DIR}/format_tree")
file(REMOVE_RECURSE "${tree}")
file(MAKE_DIRECTORY "${tree}/lib/core")
file(COPY "${SOURCE_DIR}/.clang-format" DESTINATION "${tree}")
file(WRITE "${tree}/lib/core/QXVGood.cpp"
     "int addUp(int first, int second)\n{\n    return first + second;\n}\n")

function(run_check out_result out_text)
    execute_process(COMMAND "${CMAKE_COMMAND}" -DSOURCE_DIR=${tree} -P "${SOURCE_DIR}/cmake/LintFormat.cmake"
                    RESULT_VARIABLE result OUTPUT_VARIABLE output ERROR_VARIABLE errors)
    set(${out_result} "${result}" PARENT_SCOPE)
    set(${out_text} "${output}${errors}" PARENT_SCOPE)
endfunction()

run_check(result text)
if(result EQUAL 77)
    message("${text}")
    cmake_language(EXIT 77)
endif()
if(NOT result EQUAL 0)
    message(FATAL_ERROR "a formatted tree was refused:\n${text}")
endif()

# A call wrapped past the column limit and a brace on the wrong line.
file(WRITE "${tree}/lib/core/QXVBadlyWrapped.cpp"
     "int addUp(int first, int second) {\n    return first + second + first + second + first + second + first + second + first + second + first;\n}\n")
run_check(result text)
if(result EQUAL 0)
    message(FATAL_ERROR "a badly wrapped file passed:\n${text}")
endif()
if(NOT text MATCHES "not formatted: lib/core/QXVBadlyWrapped.cpp")
    message(FATAL_ERROR "the refusal does not name the bad file:\n${text}")
endif()
if(text MATCHES "not formatted: lib/core/QXVGood.cpp")
    message(FATAL_ERROR "the refusal names the good file too:\n${text}")
endif()
message("refused lib/core/QXVBadlyWrapped.cpp, accepted lib/core/QXVGood.cpp")
