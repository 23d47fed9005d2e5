#pragma once

#include "dsp/base/QXVDSPBase.h"
#include "dsp/filters/QXVMultiFilter.h"

#include <array>
#include <complex>

// What a response view needs of a morph filter: the sections' designs, the
// rate, the mode and the morph and resonance values the last sample used.
struct QXVMorphFilterResponse
{
    static constexpr int numSections = 8;
    static constexpr int noMode = 30;

    std::array<std::array<QXVIIRCoefficients, 2>, numSections> designs{}; // [section][left, right]
    float sampleRate = 44100.0f;
    int morphMode = noMode;
    float morph = 0.0f;
    float resonance = 0.0f;

    // Each channel's transfer function: the sections' responses combined with
    // the weights the processing uses. 1 + 0j before the first design.
    void getComplexResponse(float frequency, std::complex<float>& left,
                            std::complex<float>& right) const noexcept;
};

// Eight stereo biquad sections that one of twenty morph-filter modes designs
// from cutoff, Q, spread and morph, and wires in series, in parallel or as
// paths that the smoothed morph value cross-fades. A design runs once per
// block; per sample only the fades move.
// Parameters: 0 the morph (0..1), 1 the resonance value (the Q handed over,
// rescaled in modes 24 to 26). Audio thread only.
class QXVMorphFilter : public QXVDSPBase<2>
{
public:
    using Section = QXVMultiFilter<0, QXVIIRFilter>;
    static constexpr int numSections = QXVMorphFilterResponse::numSections;
    static constexpr int noMode = QXVMorphFilterResponse::noMode;

    QXVMorphFilter() noexcept;
    QXVMorphFilter(const QXVMorphFilter&) = delete;
    QXVMorphFilter& operator=(const QXVMorphFilter&) = delete;

    // Base steps, then the eight sections.
    void prepare(float newSampleRate, float newBlockSize) override;

    // Designs the sections `mode` uses (a new mode first clears the sections'
    // states) and moves the morph and resonance value to their new targets.
    // A mode outside the table designs nothing and passes samples unchanged.
    void setParameters(int mode, float cutoff, float q, float spread, float morph, bool immediate) noexcept;

    void processSample(float& left, float& right) noexcept;

    // Clears the sections' states; designs and values stay.
    void reset() noexcept;

    void getComplexResponse(float frequency, std::complex<float>& left,
                            std::complex<float>& right) const noexcept;
    QXVMorphFilterResponse makeResponse() const noexcept;

    // Takes over another morph filter's rate, values, mode, designs and states.
    void copyStateFrom(const QXVMorphFilter& other) noexcept;

    // Whether the morph value or any section's design changed since clearResponseChanged.
    bool hasResponseChanged() const noexcept;
    void clearResponseChanged() noexcept;

    std::array<Section, numSections> sections;
    int morphMode = noMode;
    float lastMorph = 0.0f;
    std::array<float, numSections> sectionQs{};
    bool responseChanged = false;
    std::array<Section*, numSections> sectionList{};

private:
    void design(int mode, float cutoff, float q, float spread, float morph, bool immediate) noexcept;
};
