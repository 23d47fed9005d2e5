#pragma once

#include "ui/instrument/QXVCredits.h"

namespace tessaly::test
{
// A credits list of 60 names in three sections ("Contributor 1" to "Contributor 60"),
// long enough to scroll in the account view.
inline QXVCredits::CreditsList sixtyCreditNames()
{
    QXVCredits::CreditsList list(3);
    const char* headings[] = {"Internal team", "Sound designers", "Special thanks"};
    for (size_t s = 0; s < list.size(); ++s)
    {
        list[s].heading = headings[s];
        for (int i = 0; i < 20; ++i)
            list[s].names.add("Contributor " + juce::String(static_cast<int>(s) * 20 + i + 1));
    }
    return list;
}
} // namespace tessaly::test
