// A minimal PNG writer for the tests' screenshots: 8-bit RGB, stored
// (uncompressed) deflate blocks, no dependency beyond the standard library.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

namespace zp::test {

// Encodes `pixels` (width x height, rows top to bottom, each pixel
// 0x00RRGGBB) as a PNG file's bytes. Empty for an empty or mismatched image.
std::string EncodePng(int width, int height, const std::vector<std::uint32_t>& pixels);

}  // namespace zp::test
