#pragma once

// Where a call was written: filled in at the call site through a defaulted
// argument, `QXVSourceLocation where = QXVSourceLocation::current()`.
// The compiler gives the file, line and function; the column only where it
// offers one (0 otherwise).
struct QXVSourceLocation
{
#if defined(__has_builtin)
#if __has_builtin(__builtin_COLUMN)
#define QXV_SOURCE_COLUMN __builtin_COLUMN()
#endif
#endif
#ifndef QXV_SOURCE_COLUMN
#define QXV_SOURCE_COLUMN 0
#endif

    static constexpr QXVSourceLocation current(const char* file = __builtin_FILE(),
                                               int line = __builtin_LINE(), int column = QXV_SOURCE_COLUMN,
                                               const char* function = __builtin_FUNCTION()) noexcept
    {
        return {file, line, column, function};
    }

    const char* file = "";
    int line = 0;
    int column = 0;
    const char* function = "";
};
