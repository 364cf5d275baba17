/*
 * Turns mono samples into a compact description of each short frame's spectrum, and prepares the
 * result for frame-by-frame comparison. Each frame is windowed and transformed once; its power
 * spectrum then goes through one filter bank per frequency warp, and the logarithms of the band
 * energies through a cosine transform. The later steps work on the whole track: pauses are marked
 * from the raw level coefficient, so that must happen before normalization rescales it. Slices can
 * then be cut with their pause flags.
 */
#include "aligner/features.h"

#include <algorithm>
#include <array>
#include <cmath>
#include <complex>
#include <numbers>
#include <utility>

namespace {

using Complex = std::complex<double>;

// In-place radix-2 FFT; size a power of two.
class Fourier {
public:
    explicit Fourier(std::size_t size) : size_(size), twiddles_(size / 2), reversed_(size)
    {
        // Half a turn of roots is enough: the other half are their negatives, which the
        // subtraction in transform supplies.
        for (std::size_t k = 0; k < size / 2; ++k)
            twiddles_[k] = std::polar(1.0, -2 * std::numbers::pi * double(k) / double(size));
        int bits = 0;
        while ((std::size_t(1) << bits) < size)
            ++bits;
        // Each index with its bits mirrored: for size 8, index 1 (001) maps to 4 (100).
        for (std::size_t i = 0; i < size; ++i) {
            std::size_t r = 0;
            for (int b = 0; b < bits; ++b)
                r |= ((i >> b) & 1) << (bits - 1 - b);
            reversed_[i] = r;
        }
    }

    void transform(std::vector<Complex>& data) const
    {
        // Mirroring is its own inverse, so swapping only when i is the smaller index exchanges
        // each pair once; without the test a second swap would undo the first.
        for (std::size_t i = 0; i < size_; ++i)
            if (i < reversed_[i])
                std::swap(data[i], data[reversed_[i]]);
        for (std::size_t half = 1; half < size_; half *= 2) {
            // A block of 2 * half points needs roots that many to the turn, so the shared table is
            // read with this step: for size 8 and half 2, entries 0 and 2.
            const std::size_t stride = size_ / (2 * half);
            for (std::size_t start = 0; start < size_; start += 2 * half) {
                for (std::size_t k = 0; k < half; ++k) {
                    const Complex odd = twiddles_[k * stride] * data[start + k + half];
                    // The difference is stored first, while data[start + k] still holds its old
                    // value.
                    data[start + k + half] = data[start + k] - odd;
                    data[start + k] += odd;
                }
            }
        }
    }

private:
    std::size_t size_;
    std::vector<Complex> twiddles_;
    std::vector<std::size_t> reversed_;
};

double mel(double hertz) { return 2595 * std::log10(1 + hertz / 700); }
double hertz(double mel) { return 700 * (std::pow(10, mel / 2595) - 1); }

// A triangle of the filter bank: its weights on the bins from `first` on.
struct Band {
    std::size_t first = 0;
    std::vector<double> weights;
};

// Frequencies scaled by `warp` up to a knee, and the rest of the way to the
// top drawn in so that the top stays where it is.
double warped(double frequency, double warp, double top)
{
    // The minimum keeps the warped knee at or below 0.8 of the top, so the upper piece still
    // rises. With warp 1.2 and top 8000 the knee is 5333 Hz, moved to 6400; the remaining 2667 Hz
    // are squeezed into 1600.
    const double knee = 0.8 * top * std::min(1.0, 1.0 / warp);
    return frequency <= knee ? warp * frequency : warp * knee + (top - warp * knee) * (frequency - knee) / (top - knee);
}

// Triangles whose corners are evenly spaced in mel, each corner's frequency
// warped.
std::vector<Band> melFilters(std::size_t bins, std::size_t fftSize, int rate, double warp)
{
    const double topHertz = std::min(8000.0, rate / 2.0);
    const double top = mel(topHertz);
    std::vector<double> corners;
    // Two corners more than bands: a band takes three in a row, so its peak is where the next band
    // begins.
    for (int k = 0; k < melBands + 2; ++k)
        corners.push_back(warped(hertz(top * k / (melBands + 1)), warp, topHertz));
    std::vector<Band> filters(melBands);
    for (int band = 0; band < melBands; ++band) {
        const double low = corners[std::size_t(band)], middle = corners[std::size_t(band) + 1],
                     high = corners[std::size_t(band) + 2];
        Band& filter = filters[std::size_t(band)];
        for (std::size_t bin = 0; bin < bins; ++bin) {
            const double f = double(bin) * rate / double(fftSize);
            if (f <= low || f >= high)
                continue;
            // The bins inside a triangle are consecutive, so the first one's index places all the
            // weights. A triangle too narrow to hold a bin keeps none, and its energy is 0.
            if (filter.weights.empty())
                filter.first = bin;
            filter.weights.push_back(f <= middle ? (f - low) / (middle - low) : (high - f) / (high - middle));
        }
    }
    return filters;
}

std::vector<double> dctMatrix()
{
    std::vector<double> matrix(std::size_t(cepstralCoefficients) * melBands);
    for (int k = 0; k < cepstralCoefficients; ++k) {
        // The smaller scale for row 0 gives all rows unit length; markQuiet's threshold relies on
        // it.
        const double scale = std::sqrt((k == 0 ? 1.0 : 2.0) / melBands);
        for (int n = 0; n < melBands; ++n)
            matrix[std::size_t(k * melBands + n)] = scale * std::cos(std::numbers::pi * k * (2 * n + 1) / (2.0 * melBands));
    }
    return matrix;
}

} // namespace

std::vector<Features> mfcc(const float* samples, std::size_t count, int rate, const std::vector<double>& warps)
{
    const std::size_t window = std::size_t(std::lround(featureWindowSeconds * rate));
    const std::size_t hop = std::size_t(std::lround(featureHopSeconds * rate));
    std::size_t fftSize = 1;
    // At 16000 Hz the window is 400 samples, the FFT size 512 and the bins 257.
    while (fftSize < window)
        fftSize *= 2;
    const std::size_t bins = fftSize / 2 + 1;
    const Fourier fourier(fftSize);
    std::vector<std::vector<Band>> banks;
    for (double warp : warps)
        banks.push_back(melFilters(bins, fftSize, rate, warp));
    const std::vector<double> dct = dctMatrix();
    std::vector<double> hamming(window);
    for (std::size_t n = 0; n < window; ++n)
        hamming[n] = 0.54 - 0.46 * std::cos(2 * std::numbers::pi * double(n) / double(window - 1));

    std::vector<Features> features(warps.size());
    // The test comes first because the unsigned subtraction would wrap on a short input. At 16000
    // Hz, 16000 samples give 15600 / 160 + 1 = 98 frames.
    const std::size_t frames = count < window ? 0 : (count - window) / hop + 1;
    for (Features& f : features)
        f.values.reserve(frames * cepstralCoefficients);
    std::vector<Complex> spectrum(fftSize);
    std::vector<double> power(bins);
    std::array<double, melBands> logEnergies{};
    for (std::size_t i = 0; i < frames; ++i) {
        const float* frame = samples + i * hop;
        // The transform overwrote the buffer with the last frame's spectrum; clearing it also
        // restores the zeros past the window.
        std::fill(spectrum.begin(), spectrum.end(), Complex{});
        for (std::size_t n = 0; n < window; ++n)
            spectrum[n] = hamming[n] * (frame[n] - (n == 0 ? 0.0 : 0.97 * frame[n - 1]));
        fourier.transform(spectrum);
        for (std::size_t bin = 0; bin < bins; ++bin)
            power[bin] = std::norm(spectrum[bin]);
        for (std::size_t w = 0; w < warps.size(); ++w) {
            for (std::size_t band = 0; band < std::size_t(melBands); ++band) {
                const Band& filter = banks[w][band];
                double energy = 0;
                for (std::size_t b = 0; b < filter.weights.size(); ++b)
                    energy += filter.weights[b] * power[filter.first + b];
                // The floor keeps digital silence finite, at about -23 instead of minus infinity.
                logEnergies[band] = std::log(std::max(energy, 1e-10));
            }
            for (int k = 0; k < cepstralCoefficients; ++k) {
                double c = 0;
                for (int n = 0; n < melBands; ++n)
                    c += dct[std::size_t(k * melBands + n)] * logEnergies[std::size_t(n)];
                features[w].values.push_back(float(c));
            }
        }
    }
    return features;
}

Features mfcc(const float* samples, std::size_t count, int rate)
{
    return std::move(mfcc(samples, count, rate, {1.0}).front());
}

void markQuiet(Features& features)
{
    const std::size_t frames = features.frames();
    features.quiet.assign(frames, false);
    if (frames == 0)
        return;
    std::vector<float> levels;
    for (std::size_t i = 0; i < frames; ++i)
        levels.push_back(features.frame(i)[0]);
    // For 1000 frames this is index 49, the fiftieth lowest level. nth_element reorders its input,
    // hence the copy in levels.
    const auto nth = levels.begin() + std::ptrdiff_t(0.05 * double(frames - 1));
    std::nth_element(levels.begin(), nth, levels.end());
    // c0 is the sum of the bands' natural logarithms scaled by sqrt(1/26):
    // all bands 6 dB up raise it by 26 ln(4) / sqrt(26).
    const double sixDb = std::sqrt(double(melBands)) * std::log(4.0);
    // The threshold lies about 7.07 above the floor, so the floor frame itself counts as quiet,
    // and a track of constant level is quiet throughout.
    for (std::size_t i = 0; i < frames; ++i)
        features.quiet[i] = features.frame(i)[0] < *nth + sixDb;
}

Features sliced(const Features& features, std::size_t from, std::size_t to)
{
    // The flags must already be filled by markQuiet, as mfcc leaves them empty. Frame numbers in
    // the slice restart at 0.
    Features part;
    part.values.assign(features.values.begin() + std::ptrdiff_t(from * cepstralCoefficients),
                       features.values.begin() + std::ptrdiff_t(to * cepstralCoefficients));
    part.quiet.assign(features.quiet.begin() + std::ptrdiff_t(from), features.quiet.begin() + std::ptrdiff_t(to));
    return part;
}

void normalize(Features& features)
{
    const std::size_t frames = features.frames();
    if (frames == 0)
        return;
    for (int k = 0; k < cepstralCoefficients; ++k) {
        double sum = 0, squares = 0;
        for (std::size_t i = 0; i < frames; ++i) {
            const double v = features.frame(i)[k];
            sum += v;
            squares += v * v;
        }
        const double mean = sum / double(frames);
        // Rounding can make the variance of a constant coefficient slightly negative; the lower
        // bound protects the root and the division. Values 1 and 3 have mean 2 and deviation 1,
        // and become -1 and 1.
        const double deviation = std::sqrt(std::max(squares / double(frames) - mean * mean, 1e-12));
        for (std::size_t i = 0; i < frames; ++i) {
            float& v = features.values[i * cepstralCoefficients + std::size_t(k)];
            v = float((v - mean) / deviation);
        }
    }
}
