#pragma once
// PNG files for the export commands and tests. Paths are bytes, passed to the
// file system as they are.
#include <string>

#include "platform/image.h"

namespace pawlane {

// Writes the image as PNG, replacing the file. False when encoding or writing fails.
bool writePng(const Image& image, const std::string& path);
// Reads a PNG (tests and tools); a null image when it cannot be read.
Image readPng(const std::string& path);

}  // namespace pawlane
