#include "QXVFFT.h"

#include <juce_core/juce_core.h>

#include <fftw3.h>

#include <atomic>
#include <map>
#include <mutex>

#if defined(__linux__)
#include <dlfcn.h>
#endif

// The two plans of one size: forward real-to-complex in place, inverse
// complex-to-real out of place (in place it allocates on every execution from
// 1024 points). Made with FFTW_ESTIMATE on aligned arrays; executed only on
// arrays of that same alignment.
struct QXVFFTSetup
{
    int size = 0;
    fftwf_plan forward = nullptr;
    fftwf_plan inverse = nullptr;

    explicit QXVFFTSetup(int n) : size(n)
    {
        float* in = fftwf_alloc_real(static_cast<size_t>(n) + 2);
        float* out = fftwf_alloc_real(static_cast<size_t>(n) + 2);
        if (in != nullptr && out != nullptr)
        {
            auto* spectrum = reinterpret_cast<fftwf_complex*>(in);
            forward = fftwf_plan_dft_r2c_1d(n, in, spectrum, FFTW_ESTIMATE);
            inverse = fftwf_plan_dft_c2r_1d(n, spectrum, out, FFTW_ESTIMATE);
        }
        fftwf_free(in);
        fftwf_free(out);
    }

    ~QXVFFTSetup()
    {
        if (forward != nullptr)
            fftwf_destroy_plan(forward);
        if (inverse != nullptr)
            fftwf_destroy_plan(inverse);
    }

    QXVFFTSetup(const QXVFFTSetup&) = delete;
    QXVFFTSetup& operator=(const QXVFFTSetup&) = delete;

    bool isUsable() const noexcept { return forward != nullptr && inverse != nullptr; }
};

namespace
{
std::atomic<int> planCount{0};

// FFTW keeps its planner as long as its library is loaded and frees it only
// on a cleanup that would end every other user's plans too. Once the plug-in
// has planned, the library (and its thread-safety hooks) stays loaded, so
// that unloading the plug-in neither loses the planner nor leaves the hooks
// pointing into unloaded code.
void keepLibraryLoaded([[maybe_unused]] const void* symbol) noexcept
{
#if defined(__linux__)
    Dl_info info{};
    if (dladdr(symbol, &info) != 0 && info.dli_fname != nullptr)
        dlopen(info.dli_fname, RTLD_NOW | RTLD_NOLOAD | RTLD_NODELETE);
#endif
}

// One entry per size, never removed while the program runs.
struct FFTRegistry
{
    FFTRegistry()
    {
        keepLibraryLoaded(reinterpret_cast<const void*>(&fftwf_plan_dft_r2c_1d));
        keepLibraryLoaded(reinterpret_cast<const void*>(&fftwf_make_planner_thread_safe));
        // Other code in the host process may plan at the same time.
        fftwf_make_planner_thread_safe();
    }

    std::mutex mutex;
    std::map<int, std::shared_ptr<const QXVFFTSetup>> setups;
};

FFTRegistry& registry()
{
    static FFTRegistry instance;
    return instance;
}

std::shared_ptr<const QXVFFTSetup> acquireSetup(int size)
{
    auto& shared = registry();
    const std::lock_guard<std::mutex> lock(shared.mutex);
    auto& entry = shared.setups[size];
    if (entry == nullptr)
    {
        auto made = std::make_shared<const QXVFFTSetup>(size);
        if (!made->isUsable())
        {
            shared.setups.erase(size);
            return nullptr;
        }
        entry = std::move(made);
        planCount.fetch_add(1, std::memory_order_relaxed);
    }
    return entry;
}
} // namespace

QXVFFT::QXVFFT(int newOrder) : order(newOrder)
{
    if (newOrder < minOrder || newOrder > maxOrder)
        return;
    const int n = 1 << newOrder;
    setup = acquireSetup(n);
    if (setup == nullptr)
        return;
    size = n;
    scratch.assign(static_cast<size_t>(n) + 2, 0.0f);
    alignedCopy.assign(static_cast<size_t>(n) + 2, 0.0f);
}

QXVFFT::~QXVFFT() = default;

const QXVFFTSetup* QXVFFT::findRegisteredSetup(int n)
{
    auto& shared = registry();
    const std::lock_guard<std::mutex> lock(shared.mutex);
    const auto found = shared.setups.find(n);
    return found != shared.setups.end() ? found->second.get() : nullptr;
}

int QXVFFT::plansMade() noexcept
{
    return planCount.load(std::memory_order_relaxed);
}

float* QXVFFT::alignedData(float* data) noexcept
{
    if (fftwf_alignment_of(data) == 0)
        return data;
    // Callers pass aligned arrays; a stray one still works, through a copy.
    jassertfalse;
    std::copy(data, data + size + 2, alignedCopy.begin());
    return alignedCopy.data();
}

void QXVFFT::performForward(float* data) noexcept
{
    if (setup == nullptr || data == nullptr)
        return;
    float* work = alignedData(data);
    fftwf_execute_dft_r2c(setup->forward, work, reinterpret_cast<fftwf_complex*>(work));
    work[1] = 0.0f;
    work[size + 1] = 0.0f;
    if (work != data)
        std::copy(work, work + size + 2, data);
}

void QXVFFT::performInverse(float* data) noexcept
{
    if (setup == nullptr || data == nullptr)
        return;
    float* work = alignedData(data);
    work[1] = 0.0f;
    work[size + 1] = 0.0f;
    const auto scale = static_cast<float>(1.0 / static_cast<double>(size));
    for (int i = 0; i < size + 2; ++i)
        work[i] *= scale;
    fftwf_execute_dft_c2r(setup->inverse, reinterpret_cast<fftwf_complex*>(work), scratch.data());
    std::copy(scratch.begin(), scratch.begin() + size, data);
    data[size] = 0.0f;
    data[size + 1] = 0.0f;
}
