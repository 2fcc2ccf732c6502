#include "signal/butterworth.h"

#include <algorithm>
#include <cmath>
#include <complex>
#include <limits>
#include <numbers>
#include <numeric>
#include <stdexcept>
#include <string>

namespace kalvo {

namespace {

using Complex = std::complex<double>;
using Roots = std::vector<Complex>;

// Zeros, poles and gain of a transfer function.
struct Zpk {
    Roots z;
    Roots p;
    double k = 1.0;
};

Complex product(const Roots& roots, Complex shift, double sign) {
    Complex result = 1.0;
    for (const Complex& r : roots)
        result *= shift + sign * r;
    return result;
}

// The analogue Butterworth prototype: poles on the left half of the unit circle, no zeros.
Zpk prototype(int poles) {
    Zpk zpk;
    for (int m = -poles + 1; m < poles; m += 2)
        zpk.p.push_back(-std::exp(Complex(0.0, std::numbers::pi * m / (2.0 * poles))));
    return zpk;
}

Zpk lowpassToLowpass(const Zpk& in, double wo) {
    Zpk out;
    const auto degree = in.p.size() - in.z.size();
    for (const Complex& z : in.z)
        out.z.push_back(z * wo);
    for (const Complex& p : in.p)
        out.p.push_back(p * wo);
    out.k = in.k * std::pow(wo, static_cast<double>(degree));
    return out;
}

Zpk lowpassToHighpass(const Zpk& in, double wo) {
    Zpk out;
    const auto degree = in.p.size() - in.z.size();
    for (const Complex& z : in.z)
        out.z.push_back(wo / z);
    for (const Complex& p : in.p)
        out.p.push_back(wo / p);
    out.z.insert(out.z.end(), degree, Complex(0.0));
    out.k = in.k * (product(in.z, 0.0, -1.0) / product(in.p, 0.0, -1.0)).real();
    return out;
}

Zpk lowpassToBandpass(const Zpk& in, double wo, double bw) {
    Zpk out;
    const auto degree = in.p.size() - in.z.size();
    auto split = [&](const Roots& roots, Roots& into) {
        Roots minus;
        for (const Complex& r : roots) {
            const Complex scaled = r * (bw / 2.0);
            const Complex root = std::sqrt(scaled * scaled - wo * wo);
            into.push_back(scaled + root);
            minus.push_back(scaled - root);
        }
        into.insert(into.end(), minus.begin(), minus.end());
    };
    split(in.z, out.z);
    split(in.p, out.p);
    out.z.insert(out.z.end(), degree, Complex(0.0));
    out.k = in.k * std::pow(bw, static_cast<double>(degree));
    return out;
}

Zpk lowpassToBandstop(const Zpk& in, double wo, double bw) {
    Zpk out;
    const auto degree = in.p.size() - in.z.size();
    auto split = [&](const Roots& roots, Roots& into) {
        Roots minus;
        for (const Complex& r : roots) {
            const Complex inverted = (bw / 2.0) / r;
            const Complex root = std::sqrt(inverted * inverted - wo * wo);
            into.push_back(inverted + root);
            minus.push_back(inverted - root);
        }
        into.insert(into.end(), minus.begin(), minus.end());
    };
    split(in.z, out.z);
    split(in.p, out.p);
    out.z.insert(out.z.end(), degree, Complex(0.0, wo));
    out.z.insert(out.z.end(), degree, Complex(0.0, -wo));
    out.k = in.k * (product(in.z, 0.0, -1.0) / product(in.p, 0.0, -1.0)).real();
    return out;
}

// The bilinear transform at a sampling frequency of 2 (frequencies relative to Nyquist).
Zpk bilinear(const Zpk& in) {
    constexpr double fs2 = 4.0;
    Zpk out;
    const auto degree = in.p.size() - in.z.size();
    for (const Complex& z : in.z)
        out.z.push_back((fs2 + z) / (fs2 - z));
    for (const Complex& p : in.p)
        out.p.push_back((fs2 + p) / (fs2 - p));
    out.z.insert(out.z.end(), degree, Complex(-1.0));
    out.k = in.k * (product(in.z, fs2, -1.0) / product(in.p, fs2, -1.0)).real();
    return out;
}

bool isReal(const Complex& c) {
    return c.imag() == 0.0;
}

// One root of each conjugate pair (imaginary part above zero, the pair averaged), sorted by real
// part, followed by the real roots in increasing order: as scipy's _cplxreal gives them.
Roots conjugatePairsThenReals(Roots roots) {
    const double tol = 100.0 * std::numeric_limits<double>::epsilon();
    std::sort(roots.begin(), roots.end(), [](const Complex& a, const Complex& b) {
        if (a.real() != b.real())
            return a.real() < b.real();
        return std::abs(a.imag()) < std::abs(b.imag());
    });
    Roots reals;
    Roots upper;
    Roots lower;
    for (const Complex& r : roots) {
        if (std::abs(r.imag()) <= tol * std::abs(r))
            reals.emplace_back(r.real(), 0.0);
        else if (r.imag() > 0.0)
            upper.push_back(r);
        else
            lower.push_back(r);
    }
    if (upper.size() != lower.size())
        throw std::invalid_argument("filter roots without their conjugates");
    // Runs of equal real parts are ordered by the size of the imaginary part; the pairs of one
    // run then match by position.
    auto byImaginary = [](const Complex& a, const Complex& b) {
        return std::abs(a.imag()) < std::abs(b.imag());
    };
    for (std::size_t start = 0; start < upper.size();) {
        std::size_t stop = start + 1;
        while (stop < upper.size() &&
               upper[stop].real() - upper[stop - 1].real() <= tol * std::abs(upper[stop - 1]))
            ++stop;
        std::stable_sort(upper.begin() + start, upper.begin() + stop, byImaginary);
        std::stable_sort(lower.begin() + start, lower.begin() + stop, byImaginary);
        start = stop;
    }
    Roots result;
    for (std::size_t i = 0; i < upper.size(); ++i)
        result.push_back((upper[i] + std::conj(lower[i])) / 2.0);
    result.insert(result.end(), reals.begin(), reals.end());
    return result;
}

// The root nearest the unit circle (the first of equals).
std::size_t worstIndex(const Roots& roots) {
    std::size_t best = 0;
    for (std::size_t i = 1; i < roots.size(); ++i)
        if (std::abs(1.0 - std::abs(roots[i])) < std::abs(1.0 - std::abs(roots[best])))
            best = i;
    return best;
}

enum class Kind { Real, Complex, Any };

// The root of `roots` nearest `to` of the kind asked (ties to the earlier one).
std::size_t nearestIndex(const Roots& roots, const Complex& to, Kind kind) {
    std::vector<std::size_t> order(roots.size());
    std::iota(order.begin(), order.end(), std::size_t{0});
    std::stable_sort(order.begin(), order.end(), [&](std::size_t a, std::size_t b) {
        return std::abs(roots[a] - to) < std::abs(roots[b] - to);
    });
    for (std::size_t i : order) {
        if (kind == Kind::Any || (kind == Kind::Real) == isReal(roots[i]))
            return i;
    }
    throw std::invalid_argument("no filter root of the kind needed");
}

Complex take(Roots& roots, std::size_t index) {
    const Complex r = roots[index];
    roots.erase(roots.begin() + static_cast<std::ptrdiff_t>(index));
    return r;
}

std::size_t realCount(const Roots& roots) {
    return static_cast<std::size_t>(std::count_if(roots.begin(), roots.end(), isReal));
}

// The real coefficients of the polynomial with these roots, highest power first.
std::vector<double> polynomial(std::initializer_list<Complex> roots) {
    std::vector<Complex> c{1.0};
    for (const Complex& r : roots) {
        c.push_back(0.0);
        for (std::size_t i = c.size() - 1; i > 0; --i)
            c[i] -= r * c[i - 1];
    }
    std::vector<double> real;
    for (const Complex& v : c)
        real.push_back(v.real());
    return real;
}

// A section from up to two zeros and two poles, the shorter polynomials right-aligned.
SecondOrderSection section(std::initializer_list<Complex> zeros,
                           std::initializer_list<Complex> poles) {
    SecondOrderSection s{};
    const std::vector<double> b = polynomial(zeros);
    const std::vector<double> a = polynomial(poles);
    std::copy(b.begin(), b.end(), s.begin() + static_cast<std::ptrdiff_t>(3 - b.size()));
    std::copy(a.begin(), a.end(), s.begin() + static_cast<std::ptrdiff_t>(6 - a.size()));
    return s;
}

// scipy's zpk2sos with the "nearest" pairing, for a digital filter.
std::vector<SecondOrderSection> pairIntoSections(Zpk zpk) {
    if (zpk.z.empty() && zpk.p.empty())
        return {SecondOrderSection{zpk.k, 0.0, 0.0, 1.0, 0.0, 0.0}};
    Roots& p = zpk.p;
    Roots& z = zpk.z;
    if (z.size() < p.size())
        z.insert(z.end(), p.size() - z.size(), Complex(0.0));
    if (p.size() < z.size())
        p.insert(p.end(), z.size() - p.size(), Complex(0.0));
    const std::size_t sectionCount = (p.size() + 1) / 2;
    if (p.size() % 2 == 1) {
        p.emplace_back(0.0);
        z.emplace_back(0.0);
    }
    p = conjugatePairsThenReals(p);
    z = conjugatePairsThenReals(z);

    std::vector<SecondOrderSection> sos(sectionCount);
    for (std::size_t si = sectionCount; si-- > 0;) {
        const Complex p1 = take(p, worstIndex(p));
        if (isReal(p1) && realCount(p) == 0) {
            const Complex z1 = take(z, nearestIndex(z, p1, Kind::Real));
            sos[si] = section({z1, 0.0}, {p1, 0.0});
        } else if (p.size() + 1 == z.size() && !isReal(p1) && realCount(p) == 1 &&
                   realCount(z) == 1) {
            const Complex z1 = take(z, nearestIndex(z, p1, Kind::Complex));
            sos[si] = section({z1, std::conj(z1)}, {p1, std::conj(p1)});
        } else {
            Complex p2 = std::conj(p1);
            if (isReal(p1)) {
                Roots reals;
                std::vector<std::size_t> where;
                for (std::size_t i = 0; i < p.size(); ++i) {
                    if (isReal(p[i])) {
                        reals.push_back(p[i]);
                        where.push_back(i);
                    }
                }
                p2 = take(p, where[worstIndex(reals)]);
            }
            if (z.empty()) {
                sos[si] = section({}, {p1, p2});
            } else {
                const Complex z1 = take(z, nearestIndex(z, p1, Kind::Any));
                if (!isReal(z1)) {
                    sos[si] = section({z1, std::conj(z1)}, {p1, p2});
                } else if (!z.empty()) {
                    const Complex z2 = take(z, nearestIndex(z, p1, Kind::Real));
                    sos[si] = section({z1, z2}, {p1, p2});
                } else {
                    sos[si] = section({z1}, {p1, p2});
                }
            }
        }
    }
    for (int i = 0; i < 3; ++i)
        sos[0][i] *= zpk.k;
    return sos;
}

}  // namespace

std::vector<SecondOrderSection> designButterworth(FilterBand band, int poles,
                                                  std::span<const double> corners) {
    if (poles < 1 || poles > 10)
        throw std::invalid_argument("corners must be 1 to 10, not " + std::to_string(poles));
    const bool twoCorners = band == FilterBand::Bandpass || band == FilterBand::Bandstop;
    if (corners.size() != (twoCorners ? 2u : 1u))
        throw std::invalid_argument("wrong number of corner frequencies");
    for (double w : corners) {
        if (!(w > 0.0 && w < 1.0))
            throw std::invalid_argument("corner frequency outside (0, Nyquist)");
    }
    if (twoCorners && !(corners[0] < corners[1]))
        throw std::invalid_argument("the low corner must be below the high corner");

    // Pre-warping: the analogue corners that the bilinear transform maps onto the digital ones.
    auto warp = [](double w) { return 4.0 * std::tan(std::numbers::pi * w / 2.0); };
    const Zpk analogue = prototype(poles);
    Zpk shaped;
    switch (band) {
        case FilterBand::Lowpass:
            shaped = lowpassToLowpass(analogue, warp(corners[0]));
            break;
        case FilterBand::Highpass:
            shaped = lowpassToHighpass(analogue, warp(corners[0]));
            break;
        case FilterBand::Bandpass:
        case FilterBand::Bandstop: {
            const double low = warp(corners[0]);
            const double high = warp(corners[1]);
            const double wo = std::sqrt(low * high);
            shaped = band == FilterBand::Bandpass ? lowpassToBandpass(analogue, wo, high - low)
                                                  : lowpassToBandstop(analogue, wo, high - low);
            break;
        }
    }
    return pairIntoSections(bilinear(shaped));
}

namespace {

// Two doubles worked on by one instruction (SSE2, part of every x86-64; other machines split it).
using Pair = double __attribute__((vector_size(16)));

// The coefficients and states of a cascade split in two halves that run side by side, one in
// each lane of a Pair.
template <int Half>
struct PairedCascade {
    Pair b0[Half], b1[Half], b2[Half], a1[Half], a2[Half], z0[Half], z1[Half];

    // Runs `steps` samples: the first half's input from `in0` (a stride of `In0Step`), its
    // output to `out0`; the second half's input from `in1`, its output to `out1` (a stride of
    // `Out1Step`).
    template <std::ptrdiff_t In0Step, std::ptrdiff_t Out1Step>
    void run(const double* in0, const double* in1, double* out0, double* out1, std::size_t steps) {
        // Local copies: the stores of the outputs cannot change them.
        Pair c0[Half], c1[Half], c2[Half], d1[Half], d2[Half], s0[Half], s1[Half];
        for (int j = 0; j < Half; ++j) {
            c0[j] = b0[j];
            c1[j] = b1[j];
            c2[j] = b2[j];
            d1[j] = a1[j];
            d2[j] = a2[j];
            s0[j] = z0[j];
            s1[j] = z1[j];
        }
        for (std::size_t i = 0; i < steps; ++i) {
            const auto at = static_cast<std::ptrdiff_t>(i);
            Pair x = Pair{in0[at * In0Step], in1[i]};
            for (int j = 0; j < Half; ++j) {
                const Pair y = c0[j] * x + s0[j];
                s0[j] = (c1[j] * x + s1[j]) - d1[j] * y;
                s1[j] = c2[j] * x - d2[j] * y;
                x = y;
            }
            out0[i] = x[0];
            out1[at * Out1Step] = x[1];
        }
        for (int j = 0; j < Half; ++j) {
            z0[j] = s0[j];
            z1[j] = s1[j];
        }
    }
};

// The cascade split in two halves that run side by side: the first half over block t while the
// second half runs over block t - 1, which the first half finished one step before. Each sample
// then takes half the instructions, and the two halves' chains of dependent operations overlap.
// The second half is padded with pass-through sections (b0 = 1, all else 0), which change no
// value. `Half` is the number of sections of each half.
template <int Half, bool Backward>
void runCascade(std::span<const SecondOrderSection> sections, std::span<double> values) {
    PairedCascade<Half> cascade;
    const SecondOrderSection passThrough{1.0, 0.0, 0.0, 1.0, 0.0, 0.0};
    for (int j = 0; j < Half; ++j) {
        const SecondOrderSection& first = sections[static_cast<std::size_t>(j)];
        const std::size_t other = static_cast<std::size_t>(Half + j);
        const SecondOrderSection& second = other < sections.size() ? sections[other] : passThrough;
        cascade.b0[j] = Pair{first[0], second[0]};
        cascade.b1[j] = Pair{first[1], second[1]};
        cascade.b2[j] = Pair{first[2], second[2]};
        cascade.a1[j] = Pair{first[4], second[4]};
        cascade.a2[j] = Pair{first[5], second[5]};
        cascade.z0[j] = Pair{0.0, 0.0};
        cascade.z1[j] = Pair{0.0, 0.0};
    }
    // Blocks count in the order the filter runs (from the end when backward); only the last one
    // run may be short. A block and the buffers fit the first-level cache.
    constexpr std::size_t kBlock = 1024;
    constexpr std::ptrdiff_t kStep = Backward ? -1 : 1;
    const std::size_t n = values.size();
    auto first = [&](std::size_t block) {
        return Backward ? values.data() + (n - 1 - block * kBlock) : values.data() + block * kBlock;
    };
    const std::size_t blocks = (n + kBlock - 1) / kBlock;
    // The first half's outputs of the last two blocks, in the order run; zeros (which keep a
    // state at rest) for a half with no block; a place for outputs nobody reads.
    std::vector<double> halfway[2] = {std::vector<double>(kBlock), std::vector<double>(kBlock)};
    const std::vector<double> zeros(kBlock, 0.0);
    std::vector<double> discard(kBlock);
    std::vector<double> shortBlock(kBlock, 0.0);
    for (std::size_t t = 0; t <= blocks; ++t) {
        const std::size_t count0 = t < blocks ? std::min(kBlock, n - t * kBlock) : 0;
        const std::size_t count1 = t > 0 ? std::min(kBlock, n - (t - 1) * kBlock) : 0;
        const double* in1 = count1 > 0 ? halfway[(t + 1) % 2].data() : zeros.data();
        double* out0 = count0 > 0 ? halfway[t % 2].data() : discard.data();
        const std::size_t steps = std::max(count0, count1);
        if (count1 == 0) {
            cascade.template run<kStep, 1>(first(t), in1, out0, discard.data(), steps);
        } else if (count0 == count1) {
            cascade.template run<kStep, kStep>(first(t), in1, out0, first(t - 1), steps);
        } else {
            // The short last block beside a whole one (padded with zeros), or no block at all.
            std::fill(shortBlock.begin(), shortBlock.end(), 0.0);
            if (count0 > 0) {
                const double* in0 = first(t);
                for (std::size_t i = 0; i < count0; ++i)
                    shortBlock[i] = in0[static_cast<std::ptrdiff_t>(i) * kStep];
            }
            cascade.template run<1, kStep>(shortBlock.data(), in1, out0, first(t - 1), steps);
        }
    }
}

template <bool Backward>
void runSections(std::span<const SecondOrderSection> sections, std::span<double> values) {
    // No sample, no block: the cascade's pointers into the values are never formed.
    if (values.empty())
        return;
    switch ((sections.size() + 1) / 2) {
        case 0:
            return;
        case 1:
            return runCascade<1, Backward>(sections, values);
        case 2:
            return runCascade<2, Backward>(sections, values);
        case 3:
            return runCascade<3, Backward>(sections, values);
        case 4:
            return runCascade<4, Backward>(sections, values);
        case 5:
            return runCascade<5, Backward>(sections, values);
        default:
            throw std::invalid_argument("more than 10 second-order sections");
    }
}

}  // namespace

void applySections(std::span<const SecondOrderSection> sections, std::span<double> values) {
    runSections<false>(sections, values);
}

void applySectionsBackward(std::span<const SecondOrderSection> sections, std::span<double> values) {
    runSections<true>(sections, values);
}

void applySectionsForwardBackward(std::span<const SecondOrderSection> sections,
                                  std::span<double> values) {
    runSections<false>(sections, values);
    runSections<true>(sections, values);
}

}  // namespace kalvo
