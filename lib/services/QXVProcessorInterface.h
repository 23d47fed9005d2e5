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

    virtual juce::AudioProcessor* getProcessor() = 0;                            // the framework's processor
    virtual QXVGlobalProperties* getGlobalProperties() = 0;                      // oversampling, block size
    virtual QXVActionableIssueManagerInterface* getActionableIssueManager() = 0; // notices shown to the user
    virtual QXVAudioGraphManagerInterface* getAudioGraphManager() = 0;           // modules and state trees
    virtual QXVBackendContentManagerInterface* getBackendContentManager() = 0;   // online packs and downloads
    virtual QXVBundledContentManager* getBundledContentManager() = 0;            // user content in states
    virtual QXVDatabaseManager* getDatabaseManager() = 0;                        // the content database
    virtual QXVGlobalInfo* getGlobalInfo() = 0;                                  // machine-wide settings
    virtual QXVMessageManagerInterface* getMessageManager() = 0;                 // the named-message bus
    virtual QXVModulationManager* getModulationManager() = 0;                    // modulation routings
    virtual QXVParameterManager* getParameterManager() = 0;                      // the host parameters
    virtual QXVPresetManager* getPresetManager() = 0;                            // presets and whole states
    virtual QXVRequestManager* getRequestManager() = 0;                          // network requests
    virtual QXVAnalyticsManager* getAnalyticsManager() = 0;                      // usage events
    virtual QXVSessionInfo* getSessionInfo() = 0;                                // the project's session tree
    virtual QXVThreadPoolManager* getThreadPoolManager() = 0;                    // pools for background jobs
    virtual juce::AudioFormatManager* getAudioFormatManager() = 0;               // sample file formats
    virtual QXVLogger* getLogger() = 0;                                          // level, tag, crash reports
    virtual QXVLogStream log() = 0;                                              // log stream; not for audio
    virtual void fadeInOutput() = 0;                                             // the output ramps back in
    virtual void fadeOutOutput() = 0;                                            // fade out, wait for silence
    virtual float getCpuLoad() = 0;                                              // audio load 0..1 (profiled)
    virtual void setProfilingEnabled(bool enabled) = 0;                          // measure the audio load
    virtual float getHostBpm() = 0;                                              // host tempo (120 unknown)
    virtual bool hasPositionJumped() = 0;                                        // transport jumped in block
    virtual void startBackgroundJobs() = 0;                                      // indexing, sync, updates
    virtual bool hasBundledContentManager() = 0;                                 // states embed user content
    virtual void setOutputClampEnabled(bool enabled) = 0;                        // cap oversampled output
    virtual void setMidiOutputEnabled(bool enabled) = 0;                         // MIDI output to the host
    virtual bool isOutputMono() = 0;                                             // one output channel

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
