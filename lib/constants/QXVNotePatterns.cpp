/*
 * Compiles each note-name regex on its first use, keeps it from then on and counts the build.
 */
#include "QXVNotePatterns.h"

#include "constants/QXVNodeKindConstants.h"

namespace QXVNotePatterns
{
namespace
{
QXVConstructionCounter builds;

std::regex compile(const char* pattern)
{
    builds.count();
    return std::regex(pattern);
}
} // namespace

const std::regex& noteNameWithOctavePattern()
{
    // In "BB3" the first B is the letter and the second the flat.
    static const std::regex pattern = compile("^([A-G])([#B])?([-+]?[0-9])$");
    return pattern;
}

const std::regex& noteNamePattern()
{
    static const std::regex pattern = compile("^([A-G])([#B])?$");
    return pattern;
}

int constructionCount()
{
    return builds.get();
}
} // namespace QXVNotePatterns
