#pragma once
// The dBase file layout: where the header keeps what, how field descriptors
// are laid out in each version, how records are marked, and the reading and
// writing of a header. Internal to src/tables (and to the tools and tests
// that check files directly); the values inside a record are the business
// of field_codec.h.
//
// A file is a header, then `count` records of `recordLength` bytes, then
// the end-of-file marker 0x1A. The header is a fixed part of 32 bytes, the
// field descriptors (one per field, in record order) and the byte 0x0D.
// A record starts with its deletion flag; the fields follow it without gaps.

#include <cstdint>
#include <filesystem>
#include <string>
#include <string_view>
#include <vector>

#include "tables/table.h"

namespace tvi::dbf {

// The header's fixed part, the same in every version: offsets in bytes.
// Numbers are little-endian.
namespace header {
inline constexpr std::size_t kVersion = 0;
inline constexpr std::size_t kLastUpdate = 1;     // year - 1900, month, day
inline constexpr std::size_t kRecordCount = 4;    // 32 bits
inline constexpr std::size_t kHeaderLength = 8;   // 16 bits
inline constexpr std::size_t kRecordLength = 10;  // 16 bits
inline constexpr std::size_t kFixedPartSize = 32;
// Level 7 only: the language driver's name, then the descriptors at 68.
inline constexpr std::size_t kLanguageDriver = 32;
}  // namespace header

// A date as the header records it.
struct Date {
  int year = 1970, month = 1, day = 1;
};
// Today's, on the local clock.
Date today();

// The date of the last change and the record count are adjacent, so that a
// post rewrites both in one write.
inline constexpr std::size_t kUpdateStampSize = header::kRecordCount + 4 - header::kLastUpdate;
void writeUpdateStamp(char* stamp, Date date, std::uint32_t count);

// Where a field descriptor keeps its parts. The decimals follow the size.
struct DescriptorLayout {
  std::size_t first;     // offset of the first descriptor in the header
  std::size_t size;      // bytes per descriptor
  std::size_t nameSize;  // the name, ended by a NUL when shorter
  std::size_t typeAt;    // the type letter
  std::size_t sizeAt;    // the field's size in bytes
};
inline constexpr DescriptorLayout kLevel7Descriptors{68, 48, 32, 32, 33};
inline constexpr DescriptorLayout kClassicDescriptors{header::kFixedPartSize, 32, 11, 11, 16};

inline constexpr unsigned char kLevel7Version = 0x04;
inline constexpr char kLevel7LanguageDriver[] = "DBWINWE0";
inline constexpr char kEndOfDescriptors = 0x0D;
inline constexpr char kEndOfFile = 0x1A;
inline constexpr char kLiveRecord = ' ';
inline constexpr char kDeletedRecord = '*';

inline bool isDeleted(const char* record) { return record[0] == kDeletedRecord; }

// Padding: character fields are padded with blanks, and some writers leave
// NULs instead.
inline std::string_view trimRight(std::string_view s) {
  while (!s.empty() && (s.back() == ' ' || s.back() == '\0')) s.remove_suffix(1);
  return s;
}
inline std::string_view trimBoth(std::string_view s) {
  s = trimRight(s);
  while (!s.empty() && (s.front() == ' ' || s.front() == '\0')) s.remove_prefix(1);
  return s;
}

// Field names, and the extension ".DBF", compare without regard to ASCII
// letter case.
inline std::string upperAscii(std::string_view s) {
  std::string out(s);
  for (char& c : out)
    if (c >= 'a' && c <= 'z') c = static_cast<char>(c - 'a' + 'A');
  return out;
}

// Byte order: the header is little-endian; level-7 binary fields are
// big-endian, FoxPro's little-endian.
inline std::uint16_t readLE16(const char* p) {
  const auto* u = reinterpret_cast<const unsigned char*>(p);
  return static_cast<std::uint16_t>(u[0] | (u[1] << 8));
}
inline std::uint32_t readLE32(const char* p) {
  const auto* u = reinterpret_cast<const unsigned char*>(p);
  return (std::uint32_t(u[3]) << 24) | (std::uint32_t(u[2]) << 16) | (std::uint32_t(u[1]) << 8) |
         std::uint32_t(u[0]);
}
inline std::uint64_t readLE64(const char* p) {
  return (std::uint64_t(readLE32(p + 4)) << 32) | readLE32(p);
}
inline std::uint32_t readBE32(const char* p) {
  const auto* u = reinterpret_cast<const unsigned char*>(p);
  return (std::uint32_t(u[0]) << 24) | (std::uint32_t(u[1]) << 16) | (std::uint32_t(u[2]) << 8) |
         std::uint32_t(u[3]);
}
inline std::uint64_t readBE64(const char* p) {
  return (std::uint64_t(readBE32(p)) << 32) | readBE32(p + 4);
}
inline void writeLE16(char* p, std::uint16_t v) {
  p[0] = static_cast<char>(v & 0xFF);
  p[1] = static_cast<char>(v >> 8);
}
inline void writeLE32(char* p, std::uint32_t v) {
  for (int i = 0; i < 4; ++i, v >>= 8) p[i] = static_cast<char>(v & 0xFF);
}
inline void writeBE32(char* p, std::uint32_t v) {
  for (int i = 3; i >= 0; --i, v >>= 8) p[i] = static_cast<char>(v & 0xFF);
}
inline void writeBE64(char* p, std::uint64_t v) {
  writeBE32(p, static_cast<std::uint32_t>(v >> 32));
  writeBE32(p + 4, static_cast<std::uint32_t>(v));
}

struct LayoutField {
  FieldDef def;            // as stored: type letter, width in bytes, decimals
  std::size_t offset = 0;  // in the record; byte 0 is the deletion flag
  std::size_t size = 0;    // bytes in the record
};

struct Layout {
  unsigned version = 0;
  bool foxPro = false;  // FoxPro family: 'I' little-endian, wide 'C' fields
  std::uint32_t count = 0;  // records in the file, deleted ones included
  std::size_t headerLength = 0;
  std::size_t recordLength = 0;
  std::vector<LayoutField> fields;
};

// Reads the header of a whole file held in `bytes` and checks that it is
// consistent with the file's length: every record the header announces is
// inside `bytes`, and every field inside its record. Throws DamagedTable
// "La tabla NAME (FILE) está dañada: ..." otherwise.
Layout parseLayout(std::string_view bytes, const std::string& tableName,
                   const std::filesystem::path& file);

// Checks that definitions make a level-7 table: 1 to 31 characters of name,
// no name twice whatever the case, a type that can be created with a valid
// width, records of at most 65535 bytes. Throws Error "No se puede crear
// la tabla NAME: ..." otherwise.
void checkLevel7Definitions(const std::string& tableName, const std::vector<FieldDef>& defs);

// The header of a new level-7 table (without the end-of-file marker) for
// definitions that passed checkLevel7Definitions, and the fields as stored:
// logical L(1), integer I(4), floating point N(18,8), date D(8), character
// and numeric as defined.
std::string level7Header(const std::vector<FieldDef>& defs, Date date,
                         std::vector<LayoutField>& fields, std::size_t& recordLength);

}  // namespace tvi::dbf
