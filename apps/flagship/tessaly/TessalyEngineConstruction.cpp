#include "graph/QXVAudioGraphManager.h"

// Builds the fixed engine graph. Its processing modules are not part of this
// build yet: the graph holds its four ends under their module numbers, and the
// host's MIDI goes back to the host unchanged, so the graph renders silence.
void QXVAudioGraphManager::_buildEngineGraph()
{
    using IO = AudioGraphIOProcessor;
    clear();
    addNode(std::make_unique<IO>(IO::audioInput), 1);
    addNode(std::make_unique<IO>(IO::midiInput), 2);
    addNode(std::make_unique<IO>(IO::audioOutput), 174);
    addNode(std::make_unique<IO>(IO::midiOutput), 175);

    setRebuildEnabled(false);
    addConnection(2, BrenvikAudio::midiChannelIndex, 175, BrenvikAudio::midiChannelIndex, false);
    setRebuildEnabled(true);
    // What a stored state without its connections restores.
    captureDefaultWiring();
}
