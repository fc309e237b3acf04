// The host's per-call record. The host lays it out packed and little-endian;
// its full length is the host's business. Only these bytes are ours to touch.
#pragma once

#include <cstddef>
#include <cstdint>
#include <cstring>

namespace zp {

struct TCallRecord {
  static constexpr std::size_t kCallDay = 0;          // int32, days since 1899-12-30 (read)
  static constexpr std::size_t kCallCost = 69;        // IEEE double, the cost (written)
  static constexpr std::size_t kCallDuration = 98;    // int32, seconds (read)
  static constexpr std::size_t kCallStartTime = 102;  // int32, seconds after midnight (read)
  static constexpr std::size_t kMinSize = 106;        // bytes the plug-in can reach
};

// A whole record where we stand in for the host (the zonepricer tool). Hosts
// keep more per call than the plug-in touches; give it room the way a host
// record would, so a stray write beyond the known fields cannot go unnoticed
// by tools like AddressSanitizer.
inline constexpr std::size_t kRecordBytes = 256;

// The fields sit at odd offsets, so they are assembled byte by byte.
inline std::int32_t ReadInt32LE(const unsigned char* p) {
  const std::uint32_t v = std::uint32_t{p[0]} | std::uint32_t{p[1]} << 8 |
                          std::uint32_t{p[2]} << 16 | std::uint32_t{p[3]} << 24;
  return static_cast<std::int32_t>(v);
}

inline void WriteDoubleLE(unsigned char* p, double value) {
  std::uint64_t bits;
  std::memcpy(&bits, &value, sizeof bits);
  for (int i = 0; i < 8; ++i) p[i] = static_cast<unsigned char>(bits >> (8 * i));
}

inline double ReadDoubleLE(const unsigned char* p) {
  std::uint64_t bits = 0;
  for (int i = 0; i < 8; ++i) bits |= std::uint64_t{p[i]} << (8 * i);
  double value;
  std::memcpy(&value, &bits, sizeof value);
  return value;
}

inline void WriteInt32LE(unsigned char* p, std::int32_t value) {
  const auto v = static_cast<std::uint32_t>(value);
  for (int i = 0; i < 4; ++i) p[i] = static_cast<unsigned char>(v >> (8 * i));
}

}  // namespace zp
