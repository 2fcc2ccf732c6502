#include "tools/format_convert.h"

#include <algorithm>
#include <cstddef>
#include <cstdint>
#include <cstdio>
#include <exception>
#include <map>
#include <span>
#include <thread>
#include <utility>

#include "browse/ordered_pool.h"
#include "sac/file_layer.h"
#include "sac/sac_writer.h"
#include "signal/sample_statistics.h"
#include "tools/output_file.h"

namespace kalvo {

namespace {

/// One output file made on a worker thread: its name before de-duplication and its bytes.
struct Output {
    std::string stem;       ///< the name without its extension
    std::string extension;  ///< ".SAC" or ".mseed"
    std::vector<std::byte> bytes;
};

/// What a worker made of one source: its outputs and its lines, handed on in order.
struct Made {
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
        createFolder(m_folder);
    }

    void write(const Output& output, const std::string& source) {
        int& uses = m_uses[output.stem + output.extension];
        std::string name = output.stem;
        if (uses > 0)
            name += "-" + std::to_string(uses);
        ++uses;
        const std::string target = m_folder + "/" + name + output.extension;
        try {
            writeOutputFile(target, [&](const std::string& path) {
                BinaryFile out = BinaryFile::openReadWrite(path);
                out.writeBytes(1, output.bytes);
                out.close();
            });
            m_result.written.push_back(target);
        } catch (const std::exception& e) {
            m_errors.failed(std::string(kFormatConvertPrefix) + "\"" + source + "\": " + e.what());
        }
    }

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
    SacHeader header = mseedSacHeader(trace);
    SampleStatistics statistics;
    statistics.append(trace.samples.values());
    const SampleStatistics::Values values = statistics.finish(trace.samples, lines);
    header.depmin = values.depmin;
    header.depmax = values.depmax;
    header.depmen = values.depmen;
    std::string name = mseedSacFileName(trace);
    name.erase(name.size() - 4);
    return {name, ".SAC", encodeSacFile(header, trace.samples.values(), ByteOrder::Little)};
}

MseedStream streamOf(const MseedTrace& trace) {
    return {trace.network, trace.station,           trace.location,
            trace.channel, trace.startMicroseconds, trace.sampleRate};
}

/// Encodes one trace as miniSEED, or reports why not.
void addMseedOutput(Made& made, const std::string& path, const MseedStream& stream,
                    std::span<const float> samples, const ToMseedRequest& request) {
    try {
        made.outputs.push_back(
            {mseedStem(stream), ".mseed",
             encodeMseed(stream, samples, request.encoding, request.recordLength)});
    } catch (const std::exception& e) {
        made.lines.failed(std::string(kFormatConvertPrefix) + "\"" + path + "\" " + stream.network +
                          "." + stream.station + "." + stream.location + "." + stream.channel +
                          ": " + e.what());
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
    const auto make = [&](std::size_t i) {
        Made made;
        const MseedSourceFile& file = request.files[i];
        const MseedFile read = readMseedFile(file.path, true, made.lines);
        for (std::size_t t = 0; t < read.traces.size(); ++t) {
            const MseedTrace& trace = read.traces[t];
            if (!taken(file, t))
                continue;
            if (trace.samples.size() != trace.sampleCount) {
                made.lines.failed(std::string(kFormatConvertPrefix) + "\"" + file.path + "\" " +
                                  trace.label() + ": more samples than a SAC file holds");
                continue;
            }
            made.outputs.push_back(sacOutput(trace, made.lines));
        }
        return made;
    };
    forEachFileInOrder(request.files, request.threads, make, writer, errors);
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
