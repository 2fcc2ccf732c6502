#pragma once

#include <cstddef>
#include <span>
#include <string>
#include <vector>

#include "sac/sac_header.h"

namespace kalvo {

/// Byte order of a written file: little-endian (the order Kalvo works in) or big-endian.
enum class ByteOrder { Little, Big };

/// The complete bytes of a SAC file: the 632 header bytes, then the values, every number in the
/// given order (the texts have none). Writes the header as given: npts is not set from the
/// sample count, so a caller may write a file whose count disagrees with its values.
std::vector<std::byte> encodeSacFile(const SacHeader& header, std::span<const float> samples,
                                     ByteOrder order);

/// Writes a whole SAC file, header and values, through the file layer. A file of that name is
/// removed first, so that no byte of it remains behind a shorter new content. Throws FileError
/// naming the file and the failed step.
void writeSacFile(const std::string& path, const SacHeader& header, std::span<const float> samples,
                  ByteOrder order);

/// Header only: rewrites the first 632 bytes of an existing file in the given order and leaves
/// every byte behind them as it was. A missing file is a failure (FileError); nothing is created.
void writeSacHeader(const std::string& path, const SacHeader& header, ByteOrder order);

}  // namespace kalvo
