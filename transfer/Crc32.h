// The CRC-32 of zip, gzip and the copies' checks (the polynomial and the result of zlib's crc32).
#pragma once

#include <cstddef>
#include <cstdint>

// The CRC-32 of crc's data followed by len bytes at data: the same value as zlib's
// crc32_z(crc, data, len), 0 to start. Where the processor multiplies without carries
// (PCLMULQDQ), blocks of 64 bytes are folded at a time, several times faster than zlib's tables.
std::uint32_t Crc32Update(std::uint32_t crc, const void *data, std::size_t len);
