#pragma once

#include "core/QXVLog.h"
#include "services/QXVProcessorAccess.h"

#include <juce_audio_formats/juce_audio_formats.h>
#include <juce_audio_processors/juce_audio_processors.h>

#include <atomic>

class QXVGlobalProperties;
class QXVActionableIssueManagerInterface;
class QXVAudioGraphManagerInterface;
class QXVBackendContentManagerInterface;
class QXVBundledContentManager;
class QXVDatabaseManager;
class QXVGlobalInfo;
class QXVMessageManagerInterface;
class QXVModulationManager;
class QXVParameterManager;
class QXVPresetManager;
class QXVRequestManager;
class QXVAnalyticsManager;
class QXVSessionInfo;
class QXVThreadPoolManager;
class QXVLogger;
class QXVAccountServiceInterface;

// The one handle through which every component, node, job and manager reaches
// the services of its plug-in instance. Implemented by the processor.
class QXVProcessorInterface
{
public:
    virtual ~QXVProcessorInterface() = default;

    // Whether an editor is open now: set when the editor is made, cleared when
    // it goes. Any thread reads it (the audio thread books sound by it).
    std::atomic<bool> editorOpen{false};

    virtual juce::AudioProcessor* getProcessor() = 0;                            // 1
    virtual QXVGlobalProperties* getGlobalProperties() = 0;                      // 2
    virtual QXVActionableIssueManagerInterface* getActionableIssueManager() = 0; // 3
    virtual QXVAudioGraphManagerInterface* getAudioGraphManager() = 0;           // 4
    virtual QXVBackendContentManagerInterface* getBackendContentManager() = 0;   // 5
    virtual QXVBundledContentManager* getBundledContentManager() = 0;            // 6
    virtual QXVDatabaseManager* getDatabaseManager() = 0;                        // 7
    virtual QXVGlobalInfo* getGlobalInfo() = 0;                                  // 8
    virtual QXVMessageManagerInterface* getMessageManager() = 0;                 // 9
    virtual QXVModulationManager* getModulationManager() = 0;                    // 10
    virtual QXVParameterManager* getParameterManager() = 0;                      // 11
    virtual QXVPresetManager* getPresetManager() = 0;                            // 12
    virtual QXVRequestManager* getRequestManager() = 0;                          // 13
    virtual QXVAnalyticsManager* getAnalyticsManager() = 0;                      // 14
    virtual QXVSessionInfo* getSessionInfo() = 0;                                // 15
    virtual QXVThreadPoolManager* getThreadPoolManager() = 0;                    // 16
    virtual juce::AudioFormatManager* getAudioFormatManager() = 0;               // 17
    virtual QXVLogger* getLogger() = 0;                                          // 18
    virtual QXVLogStream log() = 0;                                              // 19
    virtual void fadeInOutput() = 0;                                             // 20
    virtual void fadeOutOutput() = 0;                                            // 21
    virtual float getCpuLoad() = 0;                                              // 22
    virtual void setProfilingEnabled(bool enabled) = 0;                          // 23
    virtual float getHostBpm() = 0;                                              // 24
    virtual bool hasPositionJumped() = 0;                                        // 25
    virtual void startBackgroundJobs() = 0;                                      // 26
    virtual bool hasBundledContentManager() = 0;                                 // 27
    virtual void setOutputClampEnabled(bool enabled) = 0;                        // 28
    virtual void setMidiOutputEnabled(bool enabled) = 0;                         // 29
    virtual bool isOutputMono() = 0;                                             // 30

    // The output fade-out that does not wait: it starts the fade (when the
    // output plays and is not silent already) and returns at once; the caller
    // asks hasOutputFadedOut until it reads true, then does its work and calls
    // fadeInOutput. fadeOutOutput is the waiting form. Message thread.
    virtual void requestOutputFadeOut() {}
    // True once the output is silent, and whenever no fade-out is under way
    // that could still finish (none asked for, a fade-in since, or a host
    // that stopped processing). Any thread.
    virtual bool hasOutputFadedOut() { return true; }

    // The plug-in's MIDI output follows the synth node's "OutputProcessedMidi":
    // the MIDI manipulator's output when true, else the incoming MIDI. Message
    // thread. A processor without a graph does nothing.
    virtual void updateMidiOutputRouting() {}

    // Audio thread: queues a log entry (a static text and up to two numbers)
    // without allocating; it is written from the message thread.
    virtual void logRealtime(QXVLogLevel level, const char* staticText, int numNumbers = 0, double a = 0.0,
                             double b = 0.0) noexcept = 0;

    // The signed-in account for authenticated requests; null only in stand-ins.
    virtual QXVAccountServiceInterface* getAccountService() = 0;

    // Stores the value as text in the global settings.
    void setGlobalSetting(const char* key, const juce::String& value);

    // Whether the states saved for the host's project and the user's preset
    // saves embed the user's own content: the global settings
    // "SHOULD_BUNDLE_SESSION_CONTENT" and "SHOULD_BUNDLE_PRESET_CONTENT",
    // true when unset or not readable.
    bool shouldBundleSessionContent();
    bool shouldBundlePresetContent();

    static juce::String getLastIgnoredVersion(QXVProcessorInterface* processor);
    static juce::String getLastKnownVersion(QXVProcessorInterface* processor);
    static juce::String getLastForcedVersion(QXVProcessorInterface* processor);
    void resetLastIgnoredVersion();
    static void ignoreLastKnownVersion(QXVProcessorInterface* processor);

    // Set when the host first creates the editor; never cleared.
    bool editorCreated = false;

    // False while the processor is being built (its first message-loop call
    // sets it): jobs queued by its constructors wait before they call into it.
    std::atomic<bool> isWhole{true};
};

// On a pool thread: waits in 100 ms steps until the processor is whole,
// without calling into it; false when the job was asked to stop first. Other
// threads do not wait.
bool waitUntilProcessorIsWhole(QXVProcessorInterface* processor);

// True when version a ("major.minor.patch", digits only) is older than b.
bool isVersionOlder(const juce::String& a, const juce::String& b, bool majorOnly);

// The host application's name as the framework knows it, or "Unknown - <file name>".
juce::String getHostDescription();

// The same rule with the host's executable file given, for tests.
juce::String describeHost(const juce::PluginHostType& hostType, const juce::File& hostExecutable);
