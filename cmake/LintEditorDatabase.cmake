# Fails when a file of lib/ui works with the database itself: includes an SQLite header
# (<sqlite3.h>, <SQLiteCpp/...>), the typed SQL layer of lib/managers/database_manager
# (QXVDatabaseStorage.h, QXVDatabaseAccess.h, QXVDatabaseSchema.h) or names SQLite's own
# functions or classes. The editor reaches the database through the database manager and its
# services; copies and backups of it are made in lib/managers.
# Usage: cmake -DSOURCE_DIR=<repo> -P LintEditorDatabase.cmake

if(NOT DEFINED SOURCE_DIR)
    message(FATAL_ERROR "SOURCE_DIR is not set")
endif()
get_filename_component(SOURCE_DIR "${SOURCE_DIR}" ABSOLUTE)

file(GLOB_RECURSE sources "${SOURCE_DIR}/lib/ui/*.h" "${SOURCE_DIR}/lib/ui/*.cpp")
set(includePattern
    "^[ \t]*#[ \t]*include[ \t]*[<\"]([^>\"]*/)?(sqlite3\\.h|SQLiteCpp/[^>\"]+|QXVDatabaseStorage\\.h|QXVDatabaseAccess\\.h|QXVDatabaseSchema\\.h)[>\"]")
set(namePattern "(^|[^A-Za-z0-9_])(SQLite::|sqlite3_[a-z_]+[ \t]*\\(|SQLITE_[A-Z_]+)")

set(failures 0)
foreach(source IN LISTS sources)
    file(RELATIVE_PATH shown "${SOURCE_DIR}" "${source}")
    file(STRINGS "${source}" lines)
    set(lineNumber 0)
    foreach(line IN LISTS lines)
        math(EXPR lineNumber "${lineNumber} + 1")
        if(line MATCHES "${includePattern}")
            message(SEND_ERROR "${shown}:${lineNumber}: includes the database's own code (${CMAKE_MATCH_2}); the editor uses the database manager")
            math(EXPR failures "${failures} + 1")
        elseif(line MATCHES "^[ \t]*//")
            continue()
        elseif(line MATCHES "${namePattern}")
            message(SEND_ERROR "${shown}:${lineNumber}: uses SQLite (${CMAKE_MATCH_2}); the editor uses the database manager")
            math(EXPR failures "${failures} + 1")
        endif()
    endforeach()
endforeach()

if(failures GREATER 0)
    message(FATAL_ERROR "${failures} use(s) of database code in lib/ui")
endif()
