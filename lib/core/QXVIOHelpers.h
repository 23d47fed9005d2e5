#pragma once

// Results shared by the loaders of content files (wavetables and samples).
namespace QXVIOHelpers
{
// Write access tells a refusal by the disk (NoWriteAccess) from a bad file
// (UnsupportedFormat or Unreadable).
enum class Status : int
{
    Success = 0,
    NoWriteAccess = 1,
    NotFound = 2,
    UnsupportedFormat = 3,
    Unreadable = 4
};
} // namespace QXVIOHelpers
