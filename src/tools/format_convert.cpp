#include "tools/format_convert.h"

#include <algorithm>
#include <cstddef>
#include <cstdint>
#include <cstdio>
#include <exception>
#include <map>
#include <optional>
#include <span>
#include <thread>
#include <utility>

#include "base/ordered_pool.h"
#include "sac/file_layer.h"
#include "sac/log_prefixes.h"
#include "sac/sac_writer.h"
#include "trace/mseed_trace.h"

namespace kalvo {

namespace {

/// One output file made on a worker thread: its name before de-duplication and its content,
/// the records of a miniSEED file or the header of a SAC file (whose samples are written from
/// the trace's own buffer, not copied).
struct Output {
    std::string stem;       ///< the name without its extension
    std::string extension;  ///< ".SAC" or ".mseed"
    std::vector<std::byte> bytes;
    std::optional<SacHeader> sacHeader;
    SampleArray samples;  ///< a SAC file's values, written as little-endian reals
};

/// What a worker made of one source: the files it wrote itself, the outputs left for the
/// caller's thread to name and write, and its lines, handed on in order.
struct Made {
    std::vector<std::string> written;
    std::vector<Output> outputs;
    ErrorLines lines;
};

int threadCount(int wanted) {
    if (wanted > 0)
        return wanted;
    return static_cast<int>(std::clamp(std::thread::hardware_concurrency(), 1u, 8u));
}

bool taken(const MseedSourceFile& file, std::size_t trace) {
    return file.chosen.empty() || (trace < file.chosen.size() && file.chosen[trace]);
}

/// Gives every output a name not used before in the run, writes it, and counts it.
class OutputWriter {
  public:
    OutputWriter(std::string folder, ErrorReport& errors)
        : m_folder(std::move(folder)), m_errors(errors) {
        // Made here; a folder that cannot be made (or a link in its place) fails each write,
        // with the line of its source.
        try {
            (void)OutputFolder::create(m_folder);
        } catch (const FileError&) {
        }
    }

    /// The path for the next output of this name: "-1", "-2", ... once a name is taken.
    std::string claim(const std::string& stem, const std::string& extension) {
        int& uses = m_uses[stem + extension];
        std::string name = stem;
        if (uses > 0)
            name += "-" + std::to_string(uses);
        ++uses;
        return m_folder + "/" + name + extension;
    }

    void write(const Output& output, const std::string& source) {
        const std::string target = claim(output.stem, output.extension);
        if (writeOutput(output, target, source, m_errors))
            m_result.written.push_back(target);
    }

    /// Writes an output file under `target` (from any thread); false after its line.
    static bool writeOutput(const Output& output, const std::string& target,
                            const std::string& source, ErrorReport& errors) {
        try {
            const OutputKind kind =
                output.extension == ".mseed" ? OutputKind::Mseed : OutputKind::Sac;
            writeOutputFile(
                target, kind,
                [&](BinaryFile& out) {
                    if (output.sacHeader)
                        writeSacFile(out, *output.sacHeader, output.samples.values(),
                                     ByteOrder::Little);
                    else
                        out.writeBytes(1, output.bytes);
                },
                OutputFolderLinks::Refused);
            return true;
        } catch (const std::exception& e) {
            errors.failed(std::string(kLogConvert) + "\"" + source + "\": " + e.what());
            return false;
        }
    }

    void noteWritten(const std::string& path) { m_result.written.push_back(path); }

    FormatConvertResult result() { return std::move(m_result); }

  private:
    std::string m_folder;
    ErrorReport& m_errors;
    std::map<std::string, int> m_uses;
    FormatConvertResult m_result;
};

/// The name of a trace's miniSEED output: its codes and its start to the second.
std::string mseedStem(const MseedStream& stream) {
    return stream.network + "." + stream.station + "." + stream.location + "." + stream.channel +
           "." + secondStamp(stream.startMicroseconds);
}

Output sacOutput(const MseedTrace& trace, ErrorReport& lines) {
    const SacHeader header = mseedTraceHeader(trace, lines);
    std::string name = mseedSacFileName(trace);
    name.erase(name.size() - 4);
    return {name, ".SAC", {}, header, trace.samples};
}

MseedStream streamOf(const MseedTrace& trace) {
    return {trace.network, trace.station,           trace.location,
            trace.channel, trace.startMicroseconds, trace.sampleRate};
}

/// Encodes one trace as miniSEED, or reports why not.
void addMseedOutput(Made& made, const std::string& path, const MseedStream& stream,
                    std::span<const float> samples, const ToMseedRequest& request) {
    try {
        Output output;
        output.stem = mseedStem(stream);
        output.extension = ".mseed";
        output.bytes = encodeMseed(stream, samples, request.encoding, request.recordLength);
        made.outputs.push_back(std::move(output));
    } catch (const std::exception& e) {
        made.lines.failed(std::string(kLogConvert) + "\"" + path + "\" " + stream.network + "." +
                          stream.station + "." + stream.location + "." + stream.channel + ": " +
                          e.what());
    }
}

/// Reads the miniSEED files on worker threads and hands each one's outputs to `write` in order.
template <class MakeOne>
void forEachFileInOrder(const std::vector<MseedSourceFile>& files, int threads, MakeOne&& make,
                        OutputWriter& writer, ErrorReport& errors) {
    const int workers = threadCount(threads);
    OrderedPool<Made> pool(files.size(), make, workers, static_cast<std::size_t>(workers));
    for (std::size_t i = 0; i < files.size(); ++i) {
        Made made = pool.take(i);
        made.lines.handTo(errors);
        for (const Output& output : made.outputs)
            writer.write(output, files[i].path);
    }
}

}  // namespace

FormatConvertResult convertMseedToSac(const MseedToSacRequest& request, ErrorReport& errors) {
    OutputWriter writer(request.outputFolder, errors);
    const int workers = threadCount(request.threads);
    // The names come first, in file order, from the records' headers (a quick pass): so the
    // files can be written on the worker threads, side by side, under names that do not
    // depend on which thread is first.
    std::vector<std::vector<std::string>> names(request.files.size());
    std::vector<std::vector<std::pair<std::string, int64_t>>> expected(request.files.size());
    {
        const auto headers = [&](std::size_t i) {
            ErrorLines quiet;
            return readMseedFile(request.files[i].path, false, quiet).traces;
        };
        OrderedPool<std::vector<MseedTrace>> pool(request.files.size(), headers, workers,
                                                  static_cast<std::size_t>(workers) * 4);
        for (std::size_t i = 0; i < request.files.size(); ++i) {
            const std::vector<MseedTrace> traces = pool.take(i);
            for (std::size_t t = 0; t < traces.size(); ++t) {
                expected[i].emplace_back(traces[t].label(), traces[t].startMicroseconds);
                std::string name;
                if (taken(request.files[i], t)) {
                    name = mseedSacFileName(traces[t]);
                    name = writer.claim(name.substr(0, name.size() - 4), ".SAC");
                }
                names[i].push_back(std::move(name));
            }
        }
    }
    const auto make = [&](std::size_t i) {
        Made made;
        const MseedSourceFile& file = request.files[i];
        const MseedFile read = readMseedFile(file.path, true, made.lines);
        // The segments as the names were given to them, unless decoding found otherwise.
        bool asNamed = read.traces.size() == expected[i].size();
        for (std::size_t t = 0; asNamed && t < read.traces.size(); ++t)
            asNamed = expected[i][t] ==
                      std::pair(read.traces[t].label(), read.traces[t].startMicroseconds);
        for (std::size_t t = 0; t < read.traces.size(); ++t) {
            const MseedTrace& trace = read.traces[t];
            if (asNamed ? names[i][t].empty() : !taken(file, t))
                continue;
            if (trace.samples.size() != trace.sampleCount) {
                made.lines.failed(std::string(kLogConvert) + "\"" + file.path + "\" " +
                                  trace.label() + ": more samples than a SAC file holds");
                continue;
            }
            Output output = sacOutput(trace, made.lines);
            if (!asNamed) {
                made.outputs.push_back(std::move(output));
            } else if (OutputWriter::writeOutput(output, names[i][t], file.path, made.lines)) {
                made.written.push_back(names[i][t]);
            }
        }
        return made;
    };
    OrderedPool<Made> pool(request.files.size(), make, workers, static_cast<std::size_t>(workers));
    for (std::size_t i = 0; i < request.files.size(); ++i) {
        Made made = pool.take(i);
        made.lines.handTo(errors);
        for (const std::string& path : made.written)
            writer.noteWritten(path);
        for (const Output& output : made.outputs)
            writer.write(output, request.files[i].path);
    }
    return writer.result();
}

FormatConvertResult convertToMseed(const ToMseedRequest& request, ErrorReport& errors) {
    OutputWriter writer(request.outputFolder, errors);
    for (const MemoryTrace& trace : request.traces) {
        Made made;
        addMseedOutput(made, trace.path, trace.stream, trace.samples.values(), request);
        made.lines.handTo(errors);
        for (const Output& output : made.outputs)
            writer.write(output, trace.path);
    }
    const auto make = [&](std::size_t i) {
        Made made;
        const MseedSourceFile& file = request.mseedFiles[i];
        const MseedFile read = readMseedFile(file.path, true, made.lines);
        for (std::size_t t = 0; t < read.traces.size(); ++t)
            if (taken(file, t))
                addMseedOutput(made, file.path, streamOf(read.traces[t]),
                               read.traces[t].samples.values(), request);
        return made;
    };
    forEachFileInOrder(request.mseedFiles, request.threads, make, writer, errors);
    return writer.result();
}

}  // namespace kalvo
