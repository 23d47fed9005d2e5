#pragma once

// The back-end's address in force before a processor starts its first request.

#include "core/QXVSupportFolders.h"
#include "support/FakeBackend.h"

#include <juce_core/juce_core.h>

#include <gtest/gtest.h>

namespace tessaly::test
{
// Writes the settings file of the present support folder with "BACKEND_URL"
// set to the address.
// A processor reads that file when it is the first of the process, so one
// built after this object sends even its start-up check to the address: no
// request of it reaches the built-in address. Place it after the test's
// folders and before its processor.
struct BackendAddressSetting
{
    explicit BackendAddressSetting(const juce::String& address)
    {
        const auto file = getProductSupportFolderPath().getChildFile("global.settings");
        file.getParentDirectory().createDirectory();
        const bool written =
            file.replaceWithText("<?xml version=\"1.0\" encoding=\"UTF-8\"?>\r\n<GLOBAL_INFO BACKEND_URL=\"" +
                                 address + "\"/>\r\n");
        EXPECT_TRUE(written) << file.getFullPathName();
    }
};

// The fake answers every exchange (the health check, the update check, a
// search, an event) with a redirect to an address that redirects to itself, so
// the client gives up at once on its redirect limit: a refused answer, which
// says nothing about the back-end. A processor pointed at it stays undecided
// about the connection until a test decides it (no answer reports it online,
// no refusal of its host or lost connection offline), and no request or job
// waits on it.
inline FakeBackend& redirectingInALoop(FakeBackend& backend)
{
    const auto loop = FakeAnswer::redirect("/redirect-loop");
    backend.route("GET", "/redirect-loop", loop);
    backend.route("GET", "/api/v1/health", loop);
    backend.setFallback(loop);
    return backend;
}
} // namespace tessaly::test
