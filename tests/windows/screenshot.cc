/*
 * Copies a window's rectangle from the screen into a 32-bit memory bitmap and returns those pixels
 * encoded as a PNG.
 */
#include "tests/windows/screenshot.h"

#include <cstdint>
#include <vector>

#include "tests/windows/png_writer.h"

namespace zp::test {

std::string PhotographWindow(HWND window) {
  RECT r;
  if (!GetWindowRect(window, &r)) return {};
  const int width = r.right - r.left;
  const int height = r.bottom - r.top;
  if (width <= 0 || height <= 0) return {};
  HDC screen = GetDC(nullptr);
  HDC memory = CreateCompatibleDC(screen);
  BITMAPINFO info{};
  info.bmiHeader.biSize = sizeof info.bmiHeader;
  info.bmiHeader.biWidth = width;
  info.bmiHeader.biHeight = -height;  // top-down
  info.bmiHeader.biPlanes = 1;
  info.bmiHeader.biBitCount = 32;
  void* bits = nullptr;
  HBITMAP bitmap = CreateDIBSection(screen, &info, DIB_RGB_COLORS, &bits, nullptr, 0);
  if (bitmap == nullptr || bits == nullptr) {
    DeleteDC(memory);
    ReleaseDC(nullptr, screen);
    return {};
  }
  const HGDIOBJ old = SelectObject(memory, bitmap);
  BitBlt(memory, 0, 0, width, height, screen, r.left, r.top, SRCCOPY);
  // GDI may batch the BitBlt, so it is flushed before the bitmap's memory is read directly.
  GdiFlush();
  const auto* pixels = static_cast<const std::uint32_t*>(bits);
  // Rows of 32-bit pixels have no padding, so width * height values are the whole picture. They
  // are copied out because DeleteObject frees the memory behind bits.
  std::vector<std::uint32_t> image(pixels, pixels + static_cast<std::size_t>(width) * height);
  SelectObject(memory, old);
  DeleteObject(bitmap);
  DeleteDC(memory);
  ReleaseDC(nullptr, screen);
  return EncodePng(width, height, image);
}

}  // namespace zp::test
