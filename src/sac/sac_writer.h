#pragma once

#include <array>
#include <cstddef>
#include <cstdint>
#include <initializer_list>
#include <span>
#include <string>
#include <vector>

#include "sac/sac_header.h"

namespace kalvo {

class BinaryFile;

// Every SAC byte Kalvo writes goes through these functions: whole files, values at an offset
// and header patches. The byte layout itself is the field table's (sac_header.h); the files are
// opened, locked and replaced by the file layer (file_layer.h), which the callers choose: a new
// output (writeOutputFile, OutputFolder::writeFile), an atomic replacement (replaceCheckedFile)
// or an in-place rewrite of a locked file (BinaryFile::openForRewrite).

/// Byte order of a written file: little-endian (the order Kalvo works in) or big-endian.
enum class ByteOrder { Little, Big };

/// The 632 header bytes in the given order (the texts have none).
std::array<std::byte, kSacHeaderBytes> sacHeaderBytes(const SacHeader& header, ByteOrder order);

/// The complete bytes of a SAC file: the 632 header bytes, then the values, every number in the
/// given order. Writes the header as given: npts is not set from the sample count, so a caller
/// may write a file whose count disagrees with its values.
std::vector<std::byte> encodeSacFile(const SacHeader& header, std::span<const float> samples,
                                     ByteOrder order);

/// Writes a whole SAC file, header and values, into an open file from its start (a new output
/// the file layer hands to its filler).
void writeSacFile(BinaryFile& file, const SacHeader& header, std::span<const float> samples,
                  ByteOrder order);

/// Writes a whole SAC file under `path`, which holds it only once it is complete: an entry of
/// that name is replaced atomically whatever it held (writeOutputFile with OutputKind::Any; a
/// link or a file without write permission is refused). Throws FileError naming the file and
/// the failed step.
void writeSacFile(const std::string& path, const SacHeader& header, std::span<const float> samples,
                  ByteOrder order);

/// The whole header: rewrites the first 632 bytes of an open file in the given order; every
/// byte behind them stays.
void writeSacHeader(BinaryFile& file, const SacHeader& header, ByteOrder order);

/// writeSacHeader into the file at `path`, opened for a locked rewrite in place
/// (BinaryFile::openForRewrite: no link, a write bit). A missing file is a failure (FileError);
/// nothing is created.
void writeSacHeader(const std::string& path, const SacHeader& header, ByteOrder order);

/// Values `first`, `first` + 1, ... (0-based, counted over every value behind the header) of an
/// open file, written in the given order in one call.
void writeSacValues(BinaryFile& file, int64_t first, std::span<const float> values,
                    ByteOrder order);

/// Bytes behind the header as they are to stand in the file (4 per value, already in its
/// order; a last part of a word as given), written from value `first` on in one call: for
/// copies that move a file's words without reading them as numbers.
void writeSacWords(BinaryFile& file, int64_t first, std::span<const std::byte> words);

/// Header patch of a little-endian file: each named field of `header` is written at its own
/// position (one call per field); every other byte stays.
void patchSacFields(BinaryFile& file, const SacHeader& header,
                    std::initializer_list<SacMemberPointer> fields);

/// Header patch of a little-endian file whose header was `before`: the bytes from the first to
/// the last one in which `after` differs are written in one call; nothing when none differs.
/// Gives whether anything was written.
bool patchSacHeader(BinaryFile& file, const SacHeader& before, const SacHeader& after);

}  // namespace kalvo
