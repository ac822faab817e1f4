// How every record of the game lies in its file or packet, byte by byte:
// the one set of helpers that all record encoders and decoders use.
//
// The contract, for every record: integers are little-endian and of fixed
// width (8, 16 or 32 bits, signed ones in two's complement); text fields
// have a fixed width and hold the text followed by a NUL, the bytes after
// the NUL being whatever the record held (they are kept, so that a record
// read and written back is unchanged byte for byte); there is no padding
// between fields. Each record names the offsets of its fields and its size
// as constants, and never lies in a file as a C++ struct lies in memory.
#pragma once

#include <algorithm>
#include <array>
#include <cstddef>
#include <cstdint>
#include <cstring>
#include <string>

inline void EncodeFixed16(uint8_t* at, uint16_t value) {
  at[0] = static_cast<uint8_t>(value);
  at[1] = static_cast<uint8_t>(value >> 8);
}

inline void EncodeFixed32(uint8_t* at, uint32_t value) {
  for (int i = 0; i < 4; ++i) at[i] = static_cast<uint8_t>(value >> (8 * i));
}

inline uint16_t DecodeFixed16(const uint8_t* at) { return static_cast<uint16_t>(at[0] | (at[1] << 8)); }

inline uint32_t DecodeFixed32(const uint8_t* at) {
  uint32_t value = 0;
  for (int i = 3; i >= 0; --i) value = (value << 8) | at[i];
  return value;
}

inline void EncodeSigned16(uint8_t* at, int16_t value) { EncodeFixed16(at, static_cast<uint16_t>(value)); }
inline int16_t DecodeSigned16(const uint8_t* at) { return static_cast<int16_t>(DecodeFixed16(at)); }

// A text field's bytes, all of them, as the record keeps them.
template <size_t N>
void EncodeField(uint8_t* at, const std::array<char, N>& field) {
  std::memcpy(at, field.data(), N);
}

template <size_t N>
void DecodeField(const uint8_t* at, std::array<char, N>* field) {
  std::memcpy(field->data(), at, N);
}

// The text of a field up to its NUL, or the whole field when a damaged
// record has none.
template <size_t N>
std::string FieldText(const std::array<char, N>& field) {
  return std::string(field.data(), strnlen(field.data(), N));
}

// Like strcpy into the field: the text, cut to leave room for its NUL, then
// the NUL; the bytes after it stay as they were.
template <size_t N>
void SetFieldText(std::array<char, N>* field, const std::string& text) {
  const size_t length = std::min(text.size(), N - 1);
  std::copy_n(text.begin(), length, field->begin());
  (*field)[length] = '\0';
}
