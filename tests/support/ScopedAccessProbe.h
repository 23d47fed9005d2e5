#pragma once

#include "core/QXVFileAccess.h"

#include <set>

namespace tessaly::test
{
// An access probe that answers "denied" for the paths it is told and asks the
// operating system otherwise; in force while it lives. The mode bits stay the
// file system's, so a test can deny what root would always be granted.
class ScopedAccessProbe : public QXVFileAccessProbe
{
public:
    ScopedAccessProbe() { previous = setFileAccessProbeForTesting(this); }
    ~ScopedAccessProbe() override { setFileAccessProbeForTesting(previous); }
    ScopedAccessProbe(const ScopedAccessProbe&) = delete;
    ScopedAccessProbe& operator=(const ScopedAccessProbe&) = delete;

    bool canRead(const juce::File& item) const override
    {
        return unreadable.count(item.getFullPathName()) == 0 && QXVFileAccessProbe::canRead(item);
    }
    bool canWrite(const juce::File& item) const override
    {
        if (writableAlways.count(item.getFullPathName()) > 0)
            return true;
        return unwritable.count(item.getFullPathName()) == 0 && QXVFileAccessProbe::canWrite(item);
    }
    // The product changes no mode; "unchangeable" only records that a case's
    // mode must stay as it is whatever the check does.
    std::set<juce::String> unreadable, unwritable, unchangeable, writableAlways;

private:
    const QXVFileAccessProbe* previous = nullptr;
};
} // namespace tessaly::test
