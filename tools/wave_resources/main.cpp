// tessaly_wave_resources: writes the default wavetable "Saw Square Sine" as
// the wave file the resources embed. 256 frames of 2,048 mono 32-bit float
// samples at 44.1 kHz morph from a sawtooth (frame 0) through a square (frame
// 128) to a sine (frame 255); every frame has its negative half first. The
// frames are sums of harmonics evaluated in double, so the file comes out
// byte for byte the same at every build.
//
//   tessaly_wave_resources FILE      writes the wave file
//   tessaly_wave_resources --levels  the 480 thumbnail levels on standard output

#include <cmath>
#include <cstdint>
#include <cstdio>
#include <cstring>
#include <fstream>
#include <string>
#include <vector>

namespace
{
constexpr int frameLength = 2048;
constexpr int numFrames = 256;
constexpr int squareFrame = 128;
constexpr int highestHarmonic = 512;
constexpr double peakLevel = 0.98;
const double pi = 3.141592653589793238462643383279502884;

// Harmonic n with its sign (-1)^n, so that every shape starts downwards.
std::vector<double> sumOfHarmonics(bool oddOnly, double scale)
{
    std::vector<double> wave(frameLength, 0.0);
    for (int n = 1; n <= highestHarmonic; ++n)
    {
        if (oddOnly && n % 2 == 0)
            continue;
        const double amplitude = (n % 2 == 0 ? 1.0 : -1.0) * scale / n;
        for (int s = 0; s < frameLength; ++s)
            wave[static_cast<size_t>(s)] += amplitude * std::sin(2.0 * pi * n * ((s * 1.0) / frameLength));
    }
    return wave;
}

std::vector<std::vector<float>> makeFrames()
{
    const auto saw = sumOfHarmonics(false, 2.0 / pi);
    const auto square = sumOfHarmonics(true, 4.0 / pi);
    std::vector<double> sine(frameLength);
    for (int s = 0; s < frameLength; ++s)
        sine[static_cast<size_t>(s)] = -std::sin(2.0 * pi * ((s * 1.0) / frameLength));

    std::vector<std::vector<float>> frames;
    for (int k = 0; k < numFrames; ++k)
    {
        const bool firstHalf = k <= squareFrame;
        const double mix =
            firstHalf ? k / double(squareFrame) : (k - squareFrame) / double(numFrames - 1 - squareFrame);
        const auto& from = firstHalf ? saw : square;
        const auto& to = firstHalf ? square : sine;
        std::vector<double> frame(frameLength);
        double peak = 0.0;
        for (size_t s = 0; s < frame.size(); ++s)
        {
            frame[s] = (1.0 - mix) * from[s] + mix * to[s];
            peak = std::fmax(peak, std::fabs(frame[s]));
        }
        std::vector<float> out(frameLength);
        for (size_t s = 0; s < frame.size(); ++s)
            out[s] = static_cast<float>(frame[s] * (peakLevel / peak));
        frames.push_back(std::move(out));
    }
    return frames;
}

void put32(std::string& out, uint32_t v)
{
    for (int i = 0; i < 4; ++i)
        out.push_back(static_cast<char>((v >> (8 * i)) & 0xff));
}
void put16(std::string& out, uint16_t v)
{
    out.push_back(static_cast<char>(v & 0xff));
    out.push_back(static_cast<char>(v >> 8));
}

std::string makeWaveFile()
{
    const uint32_t dataBytes = frameLength * numFrames * 4;
    std::string out;
    out += "RIFF";
    put32(out, 4 + (8 + 52) + (8 + 16) + (8 + dataBytes));
    out += "WAVE";
    out += "JUNK";
    put32(out, 52);
    out.append(52, '\0');
    out += "fmt ";
    put32(out, 16);
    put16(out, 3); // IEEE float
    put16(out, 1);
    put32(out, 44100);
    put32(out, 44100 * 4);
    put16(out, 4);
    put16(out, 32);
    out += "data";
    put32(out, dataBytes);
    for (const auto& frame : makeFrames())
        for (const float sample : frame)
        {
            uint32_t bits = 0;
            std::memcpy(&bits, &sample, 4);
            put32(out, bits);
        }
    return out;
}

// Six outlines of 80 points, frames 0, 51, ..., 255.
void printLevels()
{
    const auto frames = makeFrames();
    for (int outline = 0; outline < 6; ++outline)
    {
        const auto& frame = frames[static_cast<size_t>(outline * (numFrames - 1) / 5)];
        for (int point = 0; point < 80; ++point)
            std::printf("%.17g\n", static_cast<double>(frame[static_cast<size_t>(point * frameLength / 80)]));
    }
}
} // namespace

int main(int argc, char** argv)
{
    if (argc == 2 && std::strcmp(argv[1], "--levels") == 0)
    {
        printLevels();
        return 0;
    }
    if (argc != 2)
    {
        std::fprintf(stderr, "usage: tessaly_wave_resources FILE | --levels\n");
        return 2;
    }
    const auto bytes = makeWaveFile();
    const std::string temporary = std::string(argv[1]) + ".part";
    {
        std::ofstream file(temporary, std::ios::binary | std::ios::trunc);
        file.write(bytes.data(), static_cast<std::streamsize>(bytes.size()));
        if (!file)
            return 1;
    }
    return std::rename(temporary.c_str(), argv[1]) == 0 ? 0 : 1;
}
