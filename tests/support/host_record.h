// The host's call record as the README's table lays it out. The offsets are
// written out here, not taken from the plug-in's own header: a host test that
// borrowed them would move with a wrong offset and never notice it.
#pragma once

#include <bit>
#include <cstddef>
#include <cstdint>
#include <cstring>

namespace zp::test {

inline constexpr std::size_t kCallDayAt = 0;          // 4 bytes, signed: days since 1899-12-30
inline constexpr std::size_t kCallCostAt = 69;        // 8 bytes, IEEE double: written
inline constexpr std::size_t kCallDurationAt = 98;    // 4 bytes, signed: seconds
inline constexpr std::size_t kCallStartTimeAt = 102;  // 4 bytes, signed: seconds after midnight

// The record is little-endian; so are the machines these tests run on, which
// lets a field be copied as it stands in memory.
static_assert(std::endian::native == std::endian::little);

inline void PutInt32(unsigned char* record, std::size_t at, std::int32_t value) {
  std::memcpy(record + at, &value, sizeof value);
}

inline void PutDouble(unsigned char* record, std::size_t at, double value) {
  std::memcpy(record + at, &value, sizeof value);
}

inline double GetDouble(const unsigned char* record, std::size_t at) {
  double value;
  std::memcpy(&value, record + at, sizeof value);
  return value;
}

// Whether byte `i` of the record belongs to the cost, the only field the
// plug-in may write.
constexpr bool IsCostByte(std::size_t i) { return i >= kCallCostAt && i < kCallCostAt + 8; }

// A call's three fields written into a record the host filled beforehand.
inline void PutCall(unsigned char* record, std::int32_t day, std::int32_t start,
                    std::int32_t duration) {
  PutInt32(record, kCallDayAt, day);
  PutInt32(record, kCallStartTimeAt, start);
  PutInt32(record, kCallDurationAt, duration);
}

}  // namespace zp::test
