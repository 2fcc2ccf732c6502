#pragma once

#include <string>

#include "tools/trace_picture.h"

namespace kalvo::cli {

/// Draws a picture and writes it (atomically) to a file; throws std::exception with the
/// reason. The program with the window sets it; without one, `kalvo plot` says that this
/// build draws no pictures.
using PictureWriter = void (*)(const std::string& path, PictureFormat format, int width, int height,
                               const PictureContent& content);
void setPictureWriter(PictureWriter writer);

/// The rows of a folder's picture as `kalvo plot` shows them, one per trace in the list order,
/// read without changing any file. Exposed for the tests.
struct FolderPicture {
    PictureContent content;
    std::string folder;
};

}  // namespace kalvo::cli
