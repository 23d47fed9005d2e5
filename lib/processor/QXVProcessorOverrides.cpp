/*
 * Decides which channel layouts a host may use and which ID it sees for each parameter, and
 * supplies no custom VST3 interfaces. The parameter ID depends on the wrapper format, with a
 * reversed and shortened form for AAX.
 */
#include "QXVProcessorOverrides.h"

bool QXVProcessorOverrides::isBusesLayoutSupported(const BusesLayout& layouts) const
{
    // A missing bus counts as disabled, so a layout without inputs or without outputs is refused
    // by the checks below.
    const auto disabled = juce::AudioChannelSet::disabled();
    const auto mainIn = layouts.inputBuses.isEmpty() ? disabled : layouts.inputBuses.getReference(0);
    if (mainIn != juce::AudioChannelSet::mono() && mainIn != juce::AudioChannelSet::stereo())
        return false;

    const auto mainOut = layouts.outputBuses.isEmpty() ? disabled : layouts.outputBuses.getReference(0);
    if (mainOut != juce::AudioChannelSet::stereo())
        return false;

    // The index comes from the processor's own bus count, not from the layout, so it is checked
    // against the layout's size. With one input bus k is 0 and this repeats the first check; with
    // more, the last one may also be disabled or absent.
    const int k = getBusCount(true) - 1;
    const auto lastIn =
        k >= 0 && k < layouts.inputBuses.size() ? layouts.inputBuses.getReference(k) : disabled;
    return lastIn == disabled || lastIn == juce::AudioChannelSet::mono() ||
           lastIn == juce::AudioChannelSet::stereo();
}

juce::String QXVProcessorOverrides::toAaxParameterId(const juce::String& identifier)
{
    // Reversed by character so that non-ASCII IDs stay valid text; for ASCII IDs
    // this is the byte reversal that AAX hosts expect.
    juce::String reversed;
    for (auto p = identifier.getCharPointer().findTerminatingNull(); p != identifier.getCharPointer();)
    {
        --p;
        reversed += juce::String::charToString(*p);
    }
    // The cut follows the reversal, so the end of the identifier survives: "gain1" becomes
    // "1niag", and a 40-character ID loses its first 9 characters.
    return reversed.substring(0, 31);
}

juce::String QXVProcessorOverrides::getParameterID(int index)
{
    const auto& params = getParameters();
    if (index >= 0 && index < params.size())
    {
        if (auto* withId = dynamic_cast<juce::AudioProcessorParameterWithID*>(params[index]))
        {
            if (wrapperType == wrapperType_AAX)
                return toAaxParameterId(withId->getParameterID());
            return withId->getParameterID();
        }
    }
    // An index out of range, or a parameter without a string ID, yields the number as text, such
    // as "7".
    return juce::String(index);
}

int32_t QXVProcessorOverrides::queryIEditController(const Steinberg::TUID, void** obj)
{
    *obj = nullptr;
    // Non-zero is a failure result in VST3, where success is 0; the null pointer goes with it.
    return -1;
}

int32_t QXVProcessorOverrides::queryIAudioProcessor(const Steinberg::TUID, void** obj)
{
    *obj = nullptr;
    return -1;
}
