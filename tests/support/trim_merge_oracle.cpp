/*
 * Checks trimming and merging against a separate numpy computation. Both public functions build an
 * argument string for runOracle, which writes the script to a temporary folder, runs it and reads
 * back index.txt and one raw sample file per result. Times cross the boundary as whole
 * nanoseconds, so no precision is lost in the text. A failed run is reported as a failure of the
 * calling test and comes back as an empty result.
 */
#include "support/trim_merge_oracle.h"

#include <gtest/gtest.h>

#include <cstdlib>
#include <cstring>
#include <fstream>

#include "support/processing_oracle.h"
#include "support/test_support.h"

namespace kalvo::testing {

namespace {

// oracle.py FOLDER trim FROM_NS TO_NS FILE... | merge FILE...: writes outN.f32 (the samples)
// and index.txt (one line per result: start in ns, delta).
constexpr const char* kOracle = R"(
import sys, datetime, numpy as np

def read_sac(path):
    raw = open(path, "rb").read()
    floats = np.frombuffer(raw[:280], dtype="<f4")
    ints = np.frombuffer(raw[280:440], dtype="<i4")
    delta, b = float(floats[0]), float(floats[5])
    year, jday, hour, minute, second, msec = (int(v) for v in ints[:6])
    npts = int(ints[9])
    day = datetime.datetime(year, 1, 1) + datetime.timedelta(days=jday - 1)
    whole = int((day - datetime.datetime(1970, 1, 1)).total_seconds())
    whole += hour * 3600 + minute * 60 + second
    start = whole * 10**9 + msec * 10**6 + int(round(b * 1e9))
    data = np.frombuffer(raw[632:632 + 4 * npts], dtype="<f4").copy()
    return start, delta, data

def round_away(x):
    return int(np.sign(x) * np.floor(abs(x) + 0.5))

def trim(trace, t1, t2):
    start, delta, data = trace
    # Trace.trim(nearest_sample=True): _ltrim, then _rtrim.
    drop = round_away((t1 - start) * 1e-9 / delta)
    if drop > 0:
        data = data[drop:]
        start += int(round(drop * delta * 1e9))
    end = start + int(round((len(data) - 1) * delta * 1e9))
    drop = round_away((end - t2) * 1e-9 / delta)
    if drop > 0:
        data = data[:max(len(data) - drop, 0)]
    return start, delta, data

def merge(traces):
    traces = sorted(traces, key=lambda t: t[0])
    start, delta, data = traces[0]
    for s, d, x in traces[1:]:
        offset = int(round((s - start) * 1e-9 / delta))
        if offset >= len(data):
            data = np.concatenate([data, np.zeros(offset - len(data), dtype="<f4"), x])
        else:
            data = np.concatenate([data[:offset], x, data[offset + len(x):]])
    return start, delta, data

folder, mode = sys.argv[1], sys.argv[2]
if mode == "trim":
    t1, t2 = int(sys.argv[3]), int(sys.argv[4])
    results = [trim(read_sac(f), t1, t2) for f in sys.argv[5:]]
else:
    results = [merge([read_sac(f) for f in sys.argv[3:]])]
with open(folder + "/index.txt", "w") as index:
    for n, (start, delta, data) in enumerate(results):
        np.ascontiguousarray(data, dtype="<f4").tofile(folder + "/out%d.f32" % n)
        index.write("%d %r\n" % (start, delta))
)";

// Keeps spaces and shell characters in a path from being interpreted. The text itself must hold no
// single quote, which would end the quoting.
std::string quoted(const std::string& text) {
    return "'" + text + "'";
}

// The arguments go to the shell as they stand, so callers must quote the paths in them. The
// results are read into memory before dir removes the files.
std::vector<OracleTrace> runOracle(const std::string& arguments) {
    const std::string python = pythonWith("numpy");
    if (python.empty()) {
        ADD_FAILURE() << "numpy (python3-numpy) is not installed: scripts/setup installs it";
        return {};
    }
    TempDir dir;
    {
        // The inner block closes the stream, so the script is completely on disk before Python
        // opens it.
        std::ofstream script(dir.file("oracle.py"));
        script << kOracle;
    }
    const std::string command = python + " " + quoted(dir.file("oracle.py")) + " " +
                                quoted(dir.path().string()) + " " + arguments;
    if (std::system(command.c_str()) != 0) {
        ADD_FAILURE() << "the trim and merge oracle failed: " << command;
        return {};
    }
    std::vector<OracleTrace> results;
    std::ifstream index(dir.file("index.txt"));
    OracleTrace t;
    // Line N of the index belongs to outN.f32, so the number of results read so far names the next
    // file. The script writes delta with %r, which gives back the same double when parsed.
    while (index >> t.startNs >> t.delta) {
        const std::vector<unsigned char> bytes =
            readAll(dir.file("out" + std::to_string(results.size()) + ".f32"));
        t.samples.resize(bytes.size() / sizeof(float));
        // The script writes little-endian 32-bit floats, so a plain byte copy needs a host with
        // that same order.
        std::memcpy(t.samples.data(), bytes.data(), t.samples.size() * sizeof(float));
        results.push_back(t);
    }
    return results;
}

// Each name brings its own leading space, so the list can be appended straight to the mode or the
// last number.
std::string fileList(const std::vector<std::string>& files) {
    std::string list;
    for (const std::string& f : files)
        list += " " + quoted(f);
    return list;
}

}  // namespace

std::vector<OracleTrace> oracleTrim(const std::vector<std::string>& sacFiles, int64_t fromNs,
                                    int64_t toNs) {
    return runOracle("trim " + std::to_string(fromNs) + " " + std::to_string(toNs) +
                     fileList(sacFiles));
}

// Example with 0.01 s samples: after a first piece of 10, a piece starting 0.12 s later has offset
// 12, so two zeros go between them. At 0.08 s the offset is 8 and the later piece replaces samples
// from there on; if it ends inside the earlier one, the earlier tail stays. After a failed run the
// trace is empty.
OracleTrace oracleMerge(const std::vector<std::string>& sacFiles) {
    std::vector<OracleTrace> results = runOracle("merge" + fileList(sacFiles));
    return results.empty() ? OracleTrace{} : results.front();
}

}  // namespace kalvo::testing
