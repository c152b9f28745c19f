#pragma once
// The size of a PNG file without decoding its pixels: the signature, a sane IHDR and a chunk
// list that runs whole to IEND with image data in it. Anything else answers false, and the
// caller decodes the file to learn more.

#include <filesystem>

namespace engine {

[[nodiscard]] bool readPngSize(const std::filesystem::path& file, int& width, int& height);

}  // namespace engine
