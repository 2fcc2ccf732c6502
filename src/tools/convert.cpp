#include "tools/convert.h"

#include <algorithm>
#include <array>
#include <charconv>
#include <cmath>
#include <functional>
#include <memory>
#include <optional>
#include <stdexcept>
#include <thread>
#include <vector>

#include "base/error_report.h"
#include "sac/byte_order.h"
#include "sac/file_layer.h"
#include "sac/log_prefixes.h"
#include "sac/sac_writer.h"
#include "signal/number_text.h"
#include "tools/in_place.h"
#include "tools/processed_samples.h"

namespace kalvo {

namespace {

// Data lines are formatted in blocks of this many lines, and written block by block.
constexpr int64_t kBlockLines = 32768;
// Threads that format blocks side by side for a long trace.
constexpr unsigned kTextThreads = 4;
// Blocks of file copies.
constexpr std::size_t kCopyBlock = std::size_t{1} << 20;
// Longest printed pair of a data line: two printed numbers ("-1.234568E+38 ") of at most
// 15 characters with a blank each, a separator of up to 4 bytes in each, and CR LF.
constexpr std::size_t kMaxLine = 64;

// A trace that is not converted, with the text of its log line when it has one of its own.
struct TraceRefused {
    std::string reason;
    bool failure = true;  // false: the file is in the asked form already, nothing to report
    bool logged = false;  // the conversion it called has written the line already
};

// A printed number: the plain number with a blank in front unless negative, and one behind.
char* writePrinted(char* out, float value, std::string_view decimalPoint) {
    if (!(value < 0.0f))
        *out++ = ' ';
    out = writeShortestNumber(out, value, decimalPoint);
    *out++ = ' ';
    return out;
}

std::string padded(int32_t value, int width) {
    std::string digits = std::to_string(value < 0 ? -static_cast<int64_t>(value) : value);
    if (static_cast<int>(digits.size()) < width)
        digits.insert(0, static_cast<std::size_t>(width) - digits.size(), '0');
    return value < 0 ? "-" + digits : digits;
}

std::string headerBlock(const SacHeader& h, std::string_view dp) {
    auto plain = [&](float v) {
        char buffer[kMaxLine];
        return std::string(buffer, writeShortestNumber(buffer, v, dp));
    };
    std::string text;
    auto line = [&](std::string_view label, const std::string& value) {
        // Labels are 21 characters and ": ".
        std::string l(label);
        l.resize(21, ' ');
        text += l;
        text += ": ";
        text += value;
        text += "\r\n";
    };
    line("Station Name", h.kstnm.str());
    line("Component Name", h.kcmpnm.str());
    line("Stn Latitude", plain(h.stla));
    line("Stn Longitude", plain(h.stlo));
    line("No. of Data Points", std::to_string(h.npts));
    line("Sampling Interval", plain(h.delta));
    line("File Type", std::to_string(h.iftype));
    text += " (1) Time Sequence \r\n";
    text += " (2) Spectral File (Real-Imaginary) \r\n";
    text += " (3) Spectral File (Amplitude-Phase) \r\n";
    line("Year,Julienday", std::to_string(h.nzyear) + "," + padded(h.nzjday, 3));
    line("hh:mm:ss.msec", padded(h.nzhour, 2) + ":" + padded(h.nzmin, 2) + ":" +
                              padded(h.nzsec, 2) + "." + padded(h.nzmsec, 3));
    return text;
}

// Produces the text of a trace block by block; `sink` takes each block in order.
template <class Sink>
void produceOneColumnText(const SacHeader& header, const SampleArray& samples, bool headerInfo,
                          std::string_view dp, Sink&& sink) {
    if (dp.size() > 4)
        throw std::invalid_argument("decimal separator longer than 4 bytes");
    const int32_t n = header.npts;
    const bool spectral = isSpectral(header.iftype);
    const bool series = header.iftype == SacFileType::ITIME;
    if ((series || spectral) && n > samples.size()) {
        throw std::length_error("the header declares " + std::to_string(n) +
                                " samples, the trace holds " + std::to_string(samples.size()));
    }
    std::string head = headerInfo ? headerBlock(header, dp) : std::string();
    if (header.iftype == SacFileType::IRLIM)
        head += "Real\tImaginary\r\n";
    else if (header.iftype == SacFileType::IAMPH)
        head += "Amplitude\tPhase\r\n";
    sink(std::string_view(head));
    if (!(series || spectral) || n < 1)
        return;

    const std::span<const float> d = samples.values();
    const int64_t lines = spectral ? n / 2 : n;
    const int64_t second = spectral ? n / 2 : 0;
    // Lines k of [from, to) into `out`, which has room for them; gives the end.
    auto format = [&](int64_t from, int64_t to, char* out) {
        for (int64_t k = from; k < to; ++k) {
            out = writePrinted(out, d[static_cast<std::size_t>(k)], dp);
            if (spectral)
                out = writePrinted(out, d[static_cast<std::size_t>(second + k)], dp);
            *out++ = '\r';
            *out++ = '\n';
        }
        return out;
    };

    // Blocks of lines are formatted side by side by a few threads and written in their order,
    // so the text is the same as from one thread.
    const int64_t blocks = (lines + kBlockLines - 1) / kBlockLines;
    const auto threads = static_cast<int64_t>(
        std::clamp<unsigned>(std::thread::hardware_concurrency(), 1u, kTextThreads));
    const int64_t width = std::min(threads, blocks);
    std::vector<std::unique_ptr<char[]>> buffers;
    for (int64_t t = 0; t < width; ++t)
        buffers.push_back(std::make_unique_for_overwrite<char[]>(kBlockLines * kMaxLine));
    std::vector<char*> ends(static_cast<std::size_t>(width));
    for (int64_t round = 0; round < blocks; round += width) {
        const int64_t inRound = std::min(width, blocks - round);
        auto formatBlock = [&](int64_t t) {
            const int64_t from = (round + t) * kBlockLines;
            ends[static_cast<std::size_t>(t)] = format(from, std::min(from + kBlockLines, lines),
                                                       buffers[static_cast<std::size_t>(t)].get());
        };
        {
            std::vector<std::jthread> helpers;
            for (int64_t t = 1; t < inRound; ++t)
                helpers.emplace_back(formatBlock, t);
            formatBlock(0);
        }
        for (int64_t t = 0; t < inRound; ++t) {
            const char* begin = buffers[static_cast<std::size_t>(t)].get();
            sink(std::string_view(
                begin, static_cast<std::size_t>(ends[static_cast<std::size_t>(t)] - begin)));
        }
    }
}

enum class FileOrder { Little, Big };

// Byte order of a SAC header, from its reference time as the folder scan tells them apart.
FileOrder sacOrder(const std::array<std::byte, kSacHeaderBytes>& bytes, const std::string& path) {
    if (storedBigEndian(bytes))
        return FileOrder::Big;
    const SacHeader h = decodeSacHeader(bytes);
    if (plausibleSacTime(h.nzyear, h.nzjday, h.nzhour, h.nzmin))
        return FileOrder::Little;
    throw TraceRefused{"\"" + path + "\" is not a SAC file"};
}

// Copies every byte of `source` into `target` from its start.
void copyBytes(BinaryFile& source, BinaryFile& target) {
    const int64_t size = source.size();
    std::vector<std::byte> buffer(static_cast<std::size_t>(std::min<int64_t>(size, kCopyBlock)));
    for (int64_t done = 0; done < size; done += static_cast<int64_t>(kCopyBlock)) {
        const auto part = std::span(buffer).first(
            static_cast<std::size_t>(std::min<int64_t>(kCopyBlock, size - done)));
        source.readBytes(done + 1, part);
        target.writeBytes(done + 1, part);
    }
}

// Why a trace is not written as one-column text, or empty: the text holds the samples of an
// evenly sampled time series, or both halves of a spectral file; the x values of an unevenly
// sampled file and x-y-z data have no place in it.
std::string whyNoText(const SacHeader& h) {
    if (h.iftype != SacFileType::ITIME && !isSpectral(h.iftype))
        return "file type " + std::to_string(h.iftype) + " is not a time series or a spectrum";
    if (h.iftype == SacFileType::ITIME && h.leven == 0)
        return "it is unevenly sampled (leven 0): the x values have no column";
    return {};
}

// The output folder of a run, made by the first file that goes into it.
using OutputFolderOf = std::function<OutputFolder&(const std::string& path)>;

// The base of a trace's output names: its file's, or its own for a file of several traces.
std::string outputNameOf(const ConvertTrace& trace) {
    return trace.outputName.empty() ? outputBaseName(trace.path) : trace.outputName;
}

// "PC to Unix" of one trace; gives the file written.
std::string convertToUnix(const ConvertRequest& request, const ConvertTrace& trace,
                          const std::string& stamp, const OutputFolderOf& folder,
                          ErrorReport& errors) {
    std::array<std::byte, kSacHeaderBytes> bytes;
    {
        BinaryFile source = BinaryFile::openRead(trace.path);
        source.readBytes(1, bytes);
        source.close();
    }
    const FileOrder order = sacOrder(bytes, trace.path);
    if (order == FileOrder::Little) {
        const float delta = decodeSacHeader(bytes).delta;
        if (!plausibleDelta(delta)) {
            throw TraceRefused{
                "\"" + trace.path + "\" not converted: delta " + shortestNumberText(delta) +
                    " is outside 0.00001 < delta <= 200",
            };
        }
    }

    if (request.overwrite) {
        if (order == FileOrder::Big)
            throw TraceRefused{"\"" + trace.path + "\" is big-endian already", false};
        // A file the user protects (read-only, behind a link) is never rewritten in place.
        if (const std::string why = whyNotRewritable(trace.path); !why.empty())
            throw TraceRefused{why + ": not converted in place"};
        if (!convertInPlace(kIntel, trace.path, errors))
            throw TraceRefused{"\"" + trace.path + "\": the byte-order conversion failed", true,
                               true};
        return trace.path;
    }

    return folder(request.currentFolder + stamp + "ux")
        .writeFile(outputNameOf(trace) + ".ux", OutputKind::Sac, [&](BinaryFile& out) {
            BinaryFile source = BinaryFile::openRead(trace.path);
            // A big-endian file goes into the copy as it is; a little-endian one is converted,
            // every byte of it.
            const std::string_view from = order == FileOrder::Big ? kMotorola : kIntel;
            if (order == FileOrder::Big)
                copyBytes(source, out);
            else if (!writeConvertedCopy(from, source, out))
                throw TraceRefused{"\"" + trace.path + "\": the byte-order conversion failed"};
            source.close();
        });
}

// "One Column Text" of one trace; gives the file written.
std::string convertToText(const ConvertRequest& request, const ConvertTrace& trace,
                          const std::string& stamp, const OutputFolderOf& folder) {
    if (const std::string why = whyNoText(trace.header); !why.empty())
        throw TraceRefused{"\"" + trace.path + "\" not written as text: " + why};
    return folder(request.currentFolder + stamp + "txt")
        .writeFile(outputNameOf(trace) + ".txt", OutputKind::Text, [&](BinaryFile& out) {
            int64_t position = 1;
            produceOneColumnText(trace.header, trace.samples, request.headerInfo,
                                 request.decimalPoint, [&](std::string_view block) {
                                     out.writeBytes(position, std::as_bytes(std::span(block)));
                                     position += static_cast<int64_t>(block.size());
                                 });
        });
}

// A trace with processed samples instead of its loaded ones, and their statistics in its header.
ConvertTrace processedTrace(const ConvertRequest& request, const ConvertTrace& trace,
                            ErrorReport& errors) {
    if (request.option == ConvertOption::PcToUnix && request.overwrite)
        throw TraceRefused{"\"" + trace.path +
                           "\": processed samples are not written over the recording"};
    ConvertTrace processed = trace;
    try {
        processed.samples = SampleArray::fromValues(
            processedTraceSamples(trace.header, trace.samples, *request.processing));
    } catch (const ProcessingRefused& e) {
        throw TraceRefused{"\"" + trace.path + "\" not processed: " + e.what()};
    }
    const SampleStatistics::Values v = statisticsOf(processed.samples, errors);
    processed.header.depmin = v.depmin;
    processed.header.depmax = v.depmax;
    processed.header.depmen = v.depmen;
    return processed;
}

// "PC to Unix" of a trace's processed samples: a new big-endian file of the header and them.
std::string processedToUnix(const ConvertRequest& request, const ConvertTrace& trace,
                            const std::string& stamp, const OutputFolderOf& folder) {
    return folder(request.currentFolder + stamp + "ux")
        .writeFile(outputNameOf(trace) + ".ux", OutputKind::Sac, [&](BinaryFile& out) {
            writeSacFile(out, trace.header, trace.samples.values(), ByteOrder::Big);
        });
}

}  // namespace

std::string convertTimeStamp(const DateTime& refTime) {
    return refTime.format(kFolderPattern);
}

std::string oneColumnText(const SacHeader& header, const SampleArray& samples, bool headerInfo,
                          std::string_view decimalPoint) {
    std::string text;
    produceOneColumnText(header, samples, headerInfo, decimalPoint,
                         [&](std::string_view block) { text += block; });
    return text;
}

ConvertResult convertTraces(const ConvertRequest& request, ErrorReport& errors) {
    ConvertResult result;
    const auto count = static_cast<int32_t>(request.traces.size());
    int32_t first = 0;
    int32_t last = count - 1;
    if (!request.applyToAll) {
        if (request.currentIndex < 0 || request.currentIndex >= count)
            return result;
        first = last = request.currentIndex;
    }
    const std::string stamp = convertTimeStamp(request.refTime);
    // The run's output folder, made before its first file.
    std::optional<OutputFolder> output;
    const OutputFolderOf folder = [&](const std::string& path) -> OutputFolder& {
        if (!output)
            output = OutputFolder::create(path);
        return *output;
    };
    for (int32_t i = first; i <= last; ++i) {
        const ConvertTrace& trace = request.traces[static_cast<std::size_t>(i)];
        if (!trace.checked) {
            result.skipped.push_back({i, trace.path, "not checked", false});
            continue;
        }
        try {
            std::string written;
            if (request.processing) {
                const ConvertTrace processed = processedTrace(request, trace, errors);
                written = request.option == ConvertOption::PcToUnix
                              ? processedToUnix(request, processed, stamp, folder)
                              : convertToText(request, processed, stamp, folder);
            } else {
                if (trace.inMemory && request.option == ConvertOption::PcToUnix &&
                    request.overwrite)
                    throw TraceRefused{"\"" + trace.path +
                                       "\" is not a SAC file and is never written in place"};
                // A trace whose file is not SAC: its big-endian copy is made from memory.
                written = request.option != ConvertOption::PcToUnix
                              ? convertToText(request, trace, stamp, folder)
                          : trace.inMemory ? processedToUnix(request, trace, stamp, folder)
                                           : convertToUnix(request, trace, stamp, folder, errors);
            }
            result.written.push_back(std::move(written));
        } catch (const TraceRefused& refused) {
            if (refused.failure && !refused.logged)
                errors.failed(std::string(kLogConvert) + refused.reason);
            result.skipped.push_back({i, trace.path, refused.reason, refused.failure});
        } catch (const std::exception& e) {
            errors.failed(std::string(kLogConvert) + e.what());
            result.skipped.push_back({i, trace.path, e.what(), true});
        }
    }
    return result;
}

}  // namespace kalvo
