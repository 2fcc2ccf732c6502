/*
 * Computes reference results for signal processing with numpy and scipy, apart from the code under
 * test. All cases are written to one folder as raw float32 samples plus one text line each, and a
 * single Python process works through them. It answers with float64 samples and filter sections in
 * files numbered like the cases, which are read back in the same order. When Python, scipy or the
 * script fails, the current test is marked failed and the result is empty.
 */
#include "support/processing_oracle.h"

#include <gtest/gtest.h>

#include <cstdlib>
#include <cstring>
#include <fstream>

#include "support/test_support.h"

namespace kalvo::testing {

namespace {

// Reads cases.txt (one case a line: input file, delta, demean, detrend, taper or -, band or -,
// low, high, corners, zero-phase) and writes caseN.out (float64 samples) and caseN.sos.
constexpr const char* kOracle = R"(
import sys, numpy as np, scipy.signal as ss
folder = sys.argv[1]
for n, line in enumerate(open(folder + "/cases.txt")):
    name, delta, demean, detrend, taper, band, low, high, corners, zerophase = line.split()
    x = np.fromfile(folder + "/" + name, dtype="<f4").astype(np.float64)
    delta = float(delta)
    if demean == "1":
        x = x - x.mean()
    if detrend == "1":
        t = np.arange(len(x), dtype=np.float64)
        slope, intercept = np.polyfit(t, x, 1)
        x = x - (intercept + slope * t)
    if taper != "-":
        npts = len(x)
        wlen = min(int(float(taper) * npts), int(npts / 2))
        sides = ss.windows.hann(2 * wlen if 2 * wlen == npts else 2 * wlen + 1)
        x = x * np.hstack((sides[:wlen], np.ones(npts - 2 * wlen), sides[len(sides) - wlen:]))
    sos = np.zeros((0, 6))
    if band != "-":
        nyquist = 0.5 / delta
        wn = [float(low) / nyquist] if band in ("lowpass", "highpass") else \
             [float(low) / nyquist, float(high) / nyquist]
        sos = ss.iirfilter(int(corners), wn, btype=band, ftype="butter", output="sos")
        x = ss.sosfilt(sos, x)
        if zerophase == "1":
            x = ss.sosfilt(sos, x[::-1])[::-1]
    np.ascontiguousarray(x, dtype="<f8").tofile(folder + "/case%d.out" % n)
    np.ascontiguousarray(sos, dtype="<f8").tofile(folder + "/case%d.sos" % n)
)";

// These are scipy's btype names, passed unchanged to iirfilter. A value outside the enumeration
// falls through to "-", which the script takes as no filter.
const char* bandName(FilterBand band) {
    switch (band) {
        case FilterBand::Lowpass:
            return "lowpass";
        case FilterBand::Highpass:
            return "highpass";
        case FilterBand::Bandpass:
            return "bandpass";
        case FilterBand::Bandstop:
            return "bandstop";
    }
    return "-";
}

std::vector<double> readDoubles(const std::string& path) {
    const std::vector<unsigned char> bytes = readAll(path);
    // Integer division drops an incomplete value at the end: 20 bytes give 2 doubles.
    std::vector<double> values(bytes.size() / sizeof(double));
    // An empty file is normal, such as the sections of a case without a filter; the test keeps
    // memcpy from being given null pointers.
    if (!values.empty())
        std::memcpy(values.data(), bytes.data(), values.size() * sizeof(double));
    return values;
}

}  // namespace

// Gives the first interpreter that can really import `module`, trying /usr/bin/python3 before the
// one on PATH, or an empty string when neither can. `module` goes into the shell command unquoted,
// so it must be a plain module name.
std::string pythonWith(const std::string& module) {
    for (const char* candidate : {"/usr/bin/python3", "python3"}) {
        const std::string probe =
            std::string(candidate) + " -c 'import " + module + "' >/dev/null 2>&1";
        if (std::system(probe.c_str()) == 0)
            return candidate;
    }
    return {};
}

std::vector<OracleResult> runProcessingOracle(const std::vector<OracleCase>& cases) {
    const std::string python = pythonWith("scipy.signal");
    if (python.empty()) {
        // ADD_FAILURE does not stop the test, so a caller must check the size of the result before
        // indexing it.
        ADD_FAILURE() << "scipy (python3-scipy) is not installed: scripts/setup installs it";
        return {};
    }
    TempDir dir;
    {
        // Both streams live in this inner block: leaving it flushes and closes the files before
        // Python reads them.
        std::ofstream list(dir.file("cases.txt"));
        std::ofstream script(dir.file("oracle.py"));
        script << kOracle;
        for (std::size_t n = 0; n < cases.size(); ++n) {
            const OracleCase& c = cases[n];
            const std::string input = "in" + std::to_string(n) + ".f32";
            std::vector<unsigned char> bytes(c.samples.size() * sizeof(float));
            std::memcpy(bytes.data(), c.samples.data(), bytes.size());
            writeAll(dir.path() / input, bytes);
            const ProcessingOptions& o = c.options;
            // 17 significant digits bring any double back exactly when Python parses the text; the
            // default 6 would alter the interval and the corner frequencies.
            list.precision(17);
            // Booleans print as 1 or 0, which the script compares with the text "1".
            list << input << ' ' << c.delta << ' ' << o.demean << ' ' << o.detrend << ' ';
            // Unset options still fill their places, because the script unpacks exactly ten
            // fields: a case with only demeaning reads "in0.f32 0.01 1 0 - - 0 0 0 0". A taper of
            // 0.05 on 1000 samples shapes min(50, 500) = 50 samples at each end.
            if (o.taper)
                list << *o.taper << ' ';
            else
                list << "- ";
            if (o.filter)
                list << bandName(o.filter->band) << ' ' << o.filter->low << ' ' << o.filter->high
                     << ' ' << o.filter->corners << ' ' << o.filter->zeroPhase << '\n';
            else
                list << "- 0 0 0 0\n";
        }
    }
    const std::string command =
        python + " '" + dir.file("oracle.py") + "' '" + dir.path().string() + "'";
    // Any uncaught Python error gives a nonzero status, so results of a partly finished run are
    // not used.
    if (std::system(command.c_str()) != 0) {
        ADD_FAILURE() << "the scipy oracle failed: " << command;
        return {};
    }
    std::vector<OracleResult> results;
    for (std::size_t n = 0; n < cases.size(); ++n) {
        OracleResult r;
        r.samples = readDoubles(dir.file("case" + std::to_string(n) + ".out"));
        const std::vector<double> sos = readDoubles(dir.file("case" + std::to_string(n) + ".sos"));
        // The script writes the sections row by row, six numbers each: b0, b1, b2, a0, a1, a2. A
        // bandpass with 4 corners has 4 sections, so 24 numbers.
        for (std::size_t i = 0; i + 6 <= sos.size(); i += 6)
            r.sections.push_back(
                {sos[i], sos[i + 1], sos[i + 2], sos[i + 3], sos[i + 4], sos[i + 5]});
        results.push_back(std::move(r));
    }
    return results;
}

}  // namespace kalvo::testing
