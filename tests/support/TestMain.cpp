#include <juce_events/juce_events.h>
#include <juce_gui_basics/juce_gui_basics.h>

#include <gtest/gtest.h>

#include "IsolatedFolders.h"

#include <cstdlib>
#include <iostream>

#if TESSALY_TEST_UI_HARNESS
#include <X11/Xlib.h>
#endif

namespace
{
#if TESSALY_TEST_UI_HARNESS
// Prints what the framework logs, and fails the running test on every
// assertion the framework logs (assertions are logged in every build).
class AssertionsFailTests : public juce::Logger
{
    void logMessage(const juce::String& message) override
    {
        std::cerr << message << std::endl;
        if (message.startsWith("JUCE Assertion failure"))
            ADD_FAILURE() << message;
    }
};

// Every error the X server reports fails the running test; the framework's
// own handler would drop it silently. One kind is the framework's own on a
// server without a window manager: it looks the manager's atoms up only if
// they exist and then sets and reads window properties with the missing atom
// (None), which the server refuses as BadAtom.
int failOnXError(Display* display, XErrorEvent* event)
{
    if (event->error_code == BadAtom && event->resourceid == None)
        return 0;
    char text[256] = {};
    XGetErrorText(display, event->error_code, text, static_cast<int>(sizeof(text)));
    ADD_FAILURE() << "X error: " << text << " (request " << static_cast<int>(event->request_code) << "."
                  << static_cast<int>(event->minor_code) << ", resource 0x" << std::hex << event->resourceid
                  << std::dec << ")";
    return 0;
}
#endif

// The framework's message manager and GUI state for the whole test run.
class JuceEnvironment : public ::testing::Environment
{
public:
    void SetUp() override
    {
        initialiser = std::make_unique<juce::ScopedJuceInitialiser_GUI>();
#if TESSALY_TEST_UI_HARNESS
        juce::Logger::setCurrentLogger(&assertionLogger);
        const char* display = std::getenv("DISPLAY");
        if (display != nullptr && *display != 0)
        {
            // The framework opens its X connection (and installs its own error
            // handler) on first use; ours replaces it afterwards.
            juce::Desktop::getInstance().getDisplays();
            XSetErrorHandler(failOnXError);
        }
#endif
    }

    void TearDown() override
    {
        initialiser.reset();
#if TESSALY_TEST_UI_HARNESS
        juce::Logger::setCurrentLogger(nullptr);
#endif
    }

private:
    std::unique_ptr<juce::ScopedJuceInitialiser_GUI> initialiser;
#if TESSALY_TEST_UI_HARNESS
    AssertionsFailTests assertionLogger;
#endif
};
} // namespace

// Every test process writes only below its own temporary folder, whatever
// support, data, cache or home folder the caller's environment names; a test
// that wants a folder of its own sets it (ScopedTestFolders).
int main(int argc, char** argv)
{
    const tessaly::isolation::ScopedPrivateFolders folders("tessaly-tests");
    // Tests that need folders of their own make them below this one.
    ::setenv("TESSALY_TEST_ROOT", folders.root().getFullPathName().toRawUTF8(), 1);

    ::testing::InitGoogleTest(&argc, argv);
    ::testing::AddGlobalTestEnvironment(new JuceEnvironment());
    return RUN_ALL_TESTS();
}
