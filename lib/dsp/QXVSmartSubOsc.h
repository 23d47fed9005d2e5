#pragma once

#include "dsp/QXVADSR.h"
#include "dsp/QXVDSPBase.h"
#include "dsp/QXVFMAMBase.h"
#include "dsp/QXVVoiceModuleSettings.h"
#include "dsp/QXVVoiceNoteOnState.h"

#include <array>

// One partial of a smart sub layout: its multiple of the fundamental, its
// linear gain (0..1) and that gain in dB, its start-phase offset, its stereo
// balance (-1..1) and its place on a logarithmic harmonic scale (0..1).
struct QXVSmartSubPartialSpec
{
    int harmonic = 1;
    float gain = 1.0f;
    float gainDb = 0.0f;
    float offset = 0.0f;
    float balance = 0.0f;
    float position = 1.0f;
};

// The smart sub oscillator of a voice: its seven partial layouts, the pitch
// its module passes, the sub range, and what its module hands over and
// captures. Its partials and their rendering come with the oscillator's own
// processing; until then it plays nothing. Audio thread only.
class QXVSmartSubOsc : public QXVDSPBase<8>, public QXVFMAMBase
{
public:
    static constexpr int numPartials = 8;
    static constexpr int numTables = 7;
    using PartialTable = std::array<QXVSmartSubPartialSpec, numPartials>;

    QXVSmartSubOsc() : partialTables(makePartialTables()) {}

    void prepare(float newSampleRate, float newBlockSize) override
    {
        QXVDSPBase<8>::prepare(newSampleRate, newBlockSize);
        punchEnvelope.prepare(newSampleRate, newBlockSize);
    }

    // The record becomes the stored settings; the sub range starts at its wrap note.
    void setTargets(const QXVSmartSubModuleSettings& record, bool) noexcept
    {
        settings = record;
        rangeLow = record.subRangeWrapNote;
        rangeHigh = record.subRangeWrapNote + 12;
    }
    void copyRunningStateFrom(const QXVSmartSubOsc&) noexcept {}
    // The settings that reproduce the present sound, apart from the module's level.
    void captureSettings(QXVSmartSubModuleSettings& record) const noexcept { record = settings; }
    // Phases and the punch envelope at a note start.
    void noteStart(const QXVVoiceNoteOnState&) noexcept {}

    // The seven layouts, built once: table k is partialTables[k].
    static std::array<PartialTable, numTables> makePartialTables();

    QXVSmartSubModuleSettings settings;
    float noteFrequency = 0.0f;
    int noteNumber = 0;
    int rangeLow = 36;
    int rangeHigh = 48;
    bool changed = true;
    QXVADSR punchEnvelope;
    float punchDepth = 0.0f;
    const std::array<PartialTable, numTables> partialTables;
};
