/*
 * Writes a 24-bit RGB image as a PNG file without a compression library. writePng starts each row
 * with filter byte 0 and wraps the rows in a zlib stream made only of stored deflate blocks. It
 * then frames that stream as IHDR, IDAT and IEND chunks, each ending in the CRC from crc32. The
 * file is about as large as the raw pixels, plus one byte per row and a few bytes per 65535-byte
 * block. crc32 builds its lookup table on its first call and keeps it in a function-static array
 * that every later call reads.
 */
#pragma once
// PNG files of screen captures, written without any library: the image
// data goes into stored (uncompressed) deflate blocks.

#include <cstdint>
#include <cstdio>
#include <string>
#include <vector>

namespace standin {

// A table-driven CRC-32. Passing the result of one call as crc continues the checksum over a
// further buffer, because the value is inverted on the way in and again on the way out. Entry 1 of
// the table is non-zero once the table is built, and that is how the first call is detected.
inline std::uint32_t crc32(const std::uint8_t* data, std::size_t n, std::uint32_t crc = 0) {
  static std::uint32_t table[256] = {};
  if (table[1] == 0) {
    for (std::uint32_t i = 0; i < 256; ++i) {
      std::uint32_t c = i;
      for (int k = 0; k < 8; ++k) c = (c & 1) ? 0xEDB88320u ^ (c >> 1) : c >> 1;
      table[i] = c;
    }
  }
  crc = ~crc;
  for (std::size_t i = 0; i < n; ++i) crc = table[(crc ^ data[i]) & 0xFF] ^ (crc >> 8);
  return ~crc;
}

// `rgb`: width * height pixels, three bytes each, top row first.
inline bool writePng(const std::wstring& file, int width, int height, const std::vector<std::uint8_t>& rgb) {
  std::vector<std::uint8_t> raw;
  // Each row is one filter byte plus three bytes per pixel: a 2-pixel-wide image makes rows of 7
  // bytes.
  raw.reserve(static_cast<std::size_t>(height) * (width * 3 + 1));
  for (int y = 0; y < height; ++y) {
    raw.push_back(0);
    raw.insert(raw.end(), rgb.begin() + static_cast<std::ptrdiff_t>(y) * width * 3,
               rgb.begin() + static_cast<std::ptrdiff_t>(y + 1) * width * 3);
  }
  // The zlib header for a stream with no preset dictionary; the Adler-32 of the raw rows closes
  // the stream below.
  std::vector<std::uint8_t> z{0x78, 0x01};
  // The `pos == 0` test makes an empty image still get one final stored block of length 0.
  for (std::size_t pos = 0; pos < raw.size() || pos == 0;) {
    // A stored block holds at most 65535 bytes. For example, 100000 bytes become blocks of 65535
    // and 34465, and only the second is marked last.
    const std::size_t n = std::min<std::size_t>(65535, raw.size() - pos);
    const bool last = pos + n >= raw.size();
    // This header byte carries the final-block flag in bit 0 and block type 00 (stored) in the
    // next two bits.
    z.push_back(last ? 1 : 0);
    z.push_back(n & 0xFF);
    z.push_back((n >> 8) & 0xFF);
    // LEN goes first in little-endian order, then NLEN as its ones' complement.
    z.push_back(~n & 0xFF);
    z.push_back((~n >> 8) & 0xFF);
    z.insert(z.end(), raw.begin() + static_cast<std::ptrdiff_t>(pos), raw.begin() + static_cast<std::ptrdiff_t>(pos + n));
    pos += n;
    if (last) break;
  }
  // Adler-32 over the uncompressed rows, written big-endian after the last block.
  std::uint32_t a = 1, b = 0;
  for (std::uint8_t c : raw) {
    a = (a + c) % 65521;
    b = (b + a) % 65521;
  }
  const std::uint32_t adler = (b << 16) | a;
  for (int s = 24; s >= 0; s -= 8) z.push_back((adler >> s) & 0xFF);

  std::vector<std::uint8_t> out{0x89, 'P', 'N', 'G', 0x0D, 0x0A, 0x1A, 0x0A};
  // A chunk's length counts its data only. Its CRC covers the four type bytes plus the data.
  const auto chunk = [&out](const char* type, const std::vector<std::uint8_t>& data) {
    const auto n = static_cast<std::uint32_t>(data.size());
    for (int s = 24; s >= 0; s -= 8) out.push_back((n >> s) & 0xFF);
    std::vector<std::uint8_t> body(type, type + 4);
    body.insert(body.end(), data.begin(), data.end());
    out.insert(out.end(), body.begin(), body.end());
    const std::uint32_t crc = crc32(body.data(), body.size());
    for (int s = 24; s >= 0; s -= 8) out.push_back((crc >> s) & 0xFF);
  };
  std::vector<std::uint8_t> ihdr;
  for (std::uint32_t v : {static_cast<std::uint32_t>(width), static_cast<std::uint32_t>(height)})
    for (int s = 24; s >= 0; s -= 8) ihdr.push_back((v >> s) & 0xFF);
  // Bit depth 8 and colour type 2 (RGB), followed by compression, filter and interlace methods 0.
  ihdr.insert(ihdr.end(), {8, 2, 0, 0, 0});
  chunk("IHDR", ihdr);
  chunk("IDAT", z);
  chunk("IEND", {});
  FILE* f = _wfopen(file.c_str(), L"wb");
  if (f == nullptr) return false;
  const bool ok = std::fwrite(out.data(), 1, out.size(), f) == out.size();
  // The result of fclose is checked too, so that a failure while flushing the file also returns
  // false.
  return std::fclose(f) == 0 && ok;
}

}  // namespace standin
