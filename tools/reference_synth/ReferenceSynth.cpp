// The reference of the console host's cost report: one voice of a naive saw
// through the framework's ADSR, on the framework's Synthesiser, stereo out,
// no parameters of its own and no editor.

#include <juce_audio_basics/juce_audio_basics.h>
#include <juce_audio_processors/juce_audio_processors.h>

namespace
{
// A marker without data: it accepts notes and channels without exception, and the voice recognises
// it by its type.
class SawSound final : public juce::SynthesiserSound
{
public:
    bool appliesToNote(int) override { return true; }
    bool appliesToChannel(int) override { return true; }
};

class SawVoice final : public juce::SynthesiserVoice
{
public:
    bool canPlaySound(juce::SynthesiserSound* sound) override
    {
        return dynamic_cast<SawSound*>(sound) != nullptr;
    }

    void startNote(int note, float velocity, juce::SynthesiserSound*, int) override
    {
        // Cycles per sample: note 69 is 440 Hz, so at 48000 Hz the step is about 0.00917. The
        // phase is not reset, so a new note carries on where the last one stopped.
        increment = juce::MidiMessage::getMidiNoteInHertz(note) / getSampleRate();
        level = 0.25f * velocity;
        // The rate has to be set before the parameters, because setParameters works out the
        // envelope's steps from it. The sustain level is 1.0, so the decay stage changes nothing.
        envelope.setSampleRate(getSampleRate());
        envelope.setParameters({0.01f, 0.1f, 1.0f, 0.1f});
        envelope.noteOn();
    }

    void stopNote(float, bool allowTailOff) override
    {
        // A tail keeps the voice active until renderNextBlock finds the envelope finished; without
        // one the voice is given back here.
        if (allowTailOff)
            envelope.noteOff();
        else
        {
            envelope.reset();
            clearCurrentNote();
        }
    }

    void pitchWheelMoved(int) override {}
    void controllerMoved(int, int) override {}

    void renderNextBlock(juce::AudioBuffer<float>& output, int start, int count) override
    {
        if (!isVoiceActive())
            return;
        for (int i = start; i < start + count; ++i)
        {
            // A phase of 0.75 gives 0.5 before the scaling. With a velocity of 1 the level is
            // 0.25, so the peak is a quarter of full scale.
            const auto sample = static_cast<float>(2.0 * phase - 1.0) * level * envelope.getNextSample();
            phase += increment;
            if (phase >= 1.0)
                phase -= 1.0;
            // Samples are added and not stored, which is why processBlock clears the buffer first.
            for (int c = 0; c < output.getNumChannels(); ++c)
                output.addSample(c, i, sample);
        }
        if (!envelope.isActive())
            clearCurrentNote();
    }

private:
    juce::ADSR envelope;
    double phase = 0.0;
    double increment = 0.0;
    float level = 0.0f;
};

class ReferenceSynth final : public juce::AudioProcessor
{
public:
    ReferenceSynth()
        : AudioProcessor(BusesProperties().withOutput("Output", juce::AudioChannelSet::stereo(), true))
    {
        // The synthesiser takes ownership of both objects. With a single voice, a second note
        // takes over the one that is sounding.
        synth.addVoice(new SawVoice());
        synth.addSound(new SawSound());
    }

    const juce::String getName() const override { return "TessalyReferenceSynth"; }
    void prepareToPlay(double sampleRate, int) override { synth.setCurrentPlaybackSampleRate(sampleRate); }
    void releaseResources() override {}
    bool isBusesLayoutSupported(const BusesLayout& layouts) const override
    {
        return layouts.getMainOutputChannelSet() == juce::AudioChannelSet::stereo();
    }

    void processBlock(juce::AudioBuffer<float>& buffer, juce::MidiBuffer& midi) override
    {
        buffer.clear();
        synth.renderNextBlock(buffer, midi, 0, buffer.getNumSamples());
    }

    bool acceptsMidi() const override { return true; }
    bool producesMidi() const override { return false; }
    bool isMidiEffect() const override { return false; }
    // Equals the release time given to the envelope in startNote, so the two have to change
    // together.
    double getTailLengthSeconds() const override { return 0.1; }

    bool hasEditor() const override { return false; }
    juce::AudioProcessorEditor* createEditor() override { return nullptr; }

    int getNumPrograms() override { return 1; }
    int getCurrentProgram() override { return 0; }
    void setCurrentProgram(int) override {}
    const juce::String getProgramName(int) override { return {}; }
    void changeProgramName(int, const juce::String&) override {}

    void getStateInformation(juce::MemoryBlock&) override {}
    void setStateInformation(const void*, int) override {}

private:
    juce::Synthesiser synth;
};
} // namespace

juce::AudioProcessor* JUCE_CALLTYPE createPluginFilter()
{
    return new ReferenceSynth();
}
