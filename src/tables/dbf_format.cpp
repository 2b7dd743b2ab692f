/*
 * Reads and writes the header of dBase table files. parseLayout checks a whole file held in
 * memory: the version byte, the declared header and record lengths, each field descriptor (classic
 * 32-byte or level-7 48-byte), and that every announced record fits. checkLevel7Definitions vets
 * field definitions before a table is created. level7Header then turns those same definitions into
 * header bytes and the stored field layout, mapping each type through kCreatableTypes. today and
 * writeUpdateStamp supply the last-update date and the record count.
 */
#include "tables/dbf_format.h"

#include <cstdio>
#include <cstring>

#include "common/error.h"
#include "common/local_time.h"
#include "tables/table_messages.h"

namespace tvi::dbf {

namespace {

// The size every file gives a type, whatever its descriptor says; 0 when
// the descriptor decides.
std::size_t fixedSize(FieldType type) {
  // Binary types have one size in every file, so a descriptor that disagrees marks the file as
  // damaged.
  switch (type) {
    case FieldType::Integer:
    case FieldType::Autoinc:
      return 4;
    case FieldType::Float:
    case FieldType::Timestamp:
      return 8;
    default:
      return 0;
  }
}

// How each type a table can be created with is stored in a level-7 file.
struct StoredForm {
  FieldType type;
  FieldType storedAs;
  int size;      // 0: the definition's width
  int decimals;  // -1: the definition's decimals
};
// Types absent from this list cannot be created: storedForm gives null for them and
// checkLevel7Definitions refuses them.
constexpr StoredForm kCreatableTypes[] = {
    {FieldType::Character, FieldType::Character, 0, 0},
    {FieldType::Numeric, FieldType::Numeric, 0, -1},
    {FieldType::FloatN, FieldType::FloatN, 0, -1},
    {FieldType::Logical, FieldType::Logical, 1, 0},
    {FieldType::Integer, FieldType::Integer, 4, 0},
    // Floating point is written as a numeric, as other level-7 writers do.
    {FieldType::Float, FieldType::Numeric, 18, 8},
    {FieldType::Date, FieldType::Date, 8, 0},
};

const StoredForm* storedForm(FieldType type) {
  for (const StoredForm& form : kCreatableTypes)
    if (form.type == type) return &form;
  return nullptr;
}

}  // namespace

// tm_year counts from 1900 and tm_mon from 0, hence the two corrections.
Date today() {
  const std::tm local = localNow();
  return Date{local.tm_year + 1900, local.tm_mon + 1, local.tm_mday};
}

// `stamp` points at kLastUpdate, so the count goes at offset 4 - 1 = 3 within it. The seven bytes
// (kUpdateStampSize) form one contiguous run.
void writeUpdateStamp(char* stamp, Date date, std::uint32_t count) {
  stamp[0] = static_cast<char>(date.year - 1900);
  stamp[1] = static_cast<char>(date.month);
  stamp[2] = static_cast<char>(date.day);
  writeLE32(stamp + (header::kRecordCount - header::kLastUpdate), count);
}

Layout parseLayout(std::string_view bytes, const std::string& tableName,
                   const std::filesystem::path& file) {
  auto damaged = [&](const std::string& reason) {
    return DamagedTable(tableLabel(tableName, file) + " está dañada: " + reason + ".");
  };
  if (bytes.empty()) throw damaged("el archivo está vacío");
  if (bytes.size() < header::kFixedPartSize)
    throw damaged("el archivo mide " + std::to_string(bytes.size()) +
                  " bytes, menos que una cabecera dBase");
  // Versions 0x30 to 0x32 are Visual FoxPro; any other version is judged by its low three bits.
  // For example, 0x03 gives level 3 (classic descriptors), 0x04 gives level 4 (level-7 descriptors
  // at 68), and 0x07 gives 7, which is refused.
  const auto version = static_cast<unsigned char>(bytes[header::kVersion]);
  const bool visualFoxPro = version == 0x30 || version == 0x31 || version == 0x32;
  const unsigned level = version & 0x07;
  if (!visualFoxPro && level != 2 && level != 3 && level != 4 && level != 5) {
    char hex[8];
    std::snprintf(hex, sizeof hex, "0x%02X", version);
    throw damaged(std::string("el primer byte (") + hex +
                  ") no corresponde a ninguna versión de dBase");
  }
  Layout layout;
  layout.version = version;
  // FoxPro files read 'I' little-endian and store wide character fields. 0xF5 already has low bits
  // 5; 0xFB has low bits 3, so it needs its own test.
  layout.foxPro = visualFoxPro || version == 0xF5 || version == 0xFB || level == 2 || level == 5;
  const bool level7 = !visualFoxPro && level == 4;
  const DescriptorLayout& desc = level7 ? kLevel7Descriptors : kClassicDescriptors;

  layout.count = readLE32(bytes.data() + header::kRecordCount);
  layout.headerLength = readLE16(bytes.data() + header::kHeaderLength);
  layout.recordLength = readLE16(bytes.data() + header::kRecordLength);
  // The header must lie inside the file, and must reach at least one byte past where the
  // descriptors start, so that the end marker has room.
  if (layout.headerLength > bytes.size())
    throw damaged("la cabecera declara " + std::to_string(layout.headerLength) +
                  " bytes y el archivo solo tiene " + std::to_string(bytes.size()));
  if (layout.headerLength < desc.first + 1)
    throw damaged("la longitud de la cabecera (" + std::to_string(layout.headerLength) +
                  " bytes) es demasiado corta");

  std::size_t pos = desc.first;
  std::size_t offset = 1;  // after the deletion flag
  // Descriptors are read until the 0x0D marker or the end of the declared header, whichever comes
  // first.
  while (pos < layout.headerLength && bytes[pos] != kEndOfDescriptors) {
    if (pos + desc.size > layout.headerLength)
      throw damaged("la descripción de los campos no termina dentro de la cabecera");
    const char* d = bytes.data() + pos;
    std::size_t nameLength = 0;
    while (nameLength < desc.nameSize && d[nameLength] != '\0') ++nameLength;
    std::string name(trimRight(std::string_view(d, nameLength)));
    if (name.empty())
      throw damaged("el campo " + std::to_string(layout.fields.size() + 1) + " no tiene nombre");
    FieldDef def;
    def.name = name;
    def.type = static_cast<FieldType>(d[desc.typeAt]);
    std::size_t size = static_cast<unsigned char>(d[desc.sizeAt]);
    int decimals = static_cast<unsigned char>(d[desc.sizeAt + 1]);
    // In FoxPro, the decimals byte of a character field is the high byte of its size: size 10 with
    // decimals 1 gives 266 bytes.
    if (layout.foxPro && def.type == FieldType::Character) {
      size += static_cast<std::size_t>(decimals) * 256;  // wide character fields
      decimals = 0;
    }
    if (size == 0) throw damaged("el campo " + name + " tiene longitud 0");
    const std::size_t fixed = fixedSize(def.type);
    if (fixed != 0 && size != fixed)
      throw damaged("el campo " + name + " de tipo " + std::string(1, d[desc.typeAt]) + " mide " +
                    std::to_string(size) + " bytes y debería medir " + std::to_string(fixed));
    def.width = static_cast<int>(size);
    def.decimals = decimals;
    // Offsets start at 1, after the deletion flag. For C(4) then C(40), the offsets are 1 and 5,
    // and `offset` ends at 45.
    layout.fields.push_back({def, offset, size});
    offset += size;
    pos += desc.size;
  }
  if (layout.fields.empty()) throw damaged("no tiene ningún campo");
  // A record may be longer than its fields, but never shorter.
  if (offset > layout.recordLength)
    throw damaged("los campos ocupan " + std::to_string(offset) +
                  " bytes por registro y la cabecera declara registros de " +
                  std::to_string(layout.recordLength));
  // The product is taken in 64 bits, so a large count times the record length cannot wrap.
  const std::uint64_t needed =
      std::uint64_t(layout.headerLength) + std::uint64_t(layout.count) * layout.recordLength;
  if (needed > bytes.size()) {
    // The division is safe: recordLength is at least `offset`, which is at least 2 here. Example:
    // header 100, records of 45 bytes, file of 280 bytes gives (280 - 100) / 45 = 4.
    std::uint64_t room = (bytes.size() - layout.headerLength) / layout.recordLength;
    throw damaged("la cabecera anuncia " + std::to_string(layout.count) +
                  " registros y el archivo solo tiene sitio para " + std::to_string(room) +
                  " (está truncado)");
  }
  return layout;
}

void checkLevel7Definitions(const std::string& table, const std::vector<FieldDef>& defs) {
  auto bad = [&](const std::string& why) {
    return Error("No se puede crear la tabla " + table + ": " + why + ".");
  };
  if (defs.empty()) throw bad("no tiene ningún campo");
  // Counting starts at 1 for the deletion flag.
  std::size_t recordLength = 1;
  for (std::size_t i = 0; i < defs.size(); ++i) {
    const FieldDef& d = defs[i];
    // A name of at most 31 bytes leaves its 32-byte slot at least one NUL to end it.
    if (d.name.empty() || d.name.size() > kLevel7Descriptors.nameSize - 1)
      throw bad("el nombre del campo " + std::to_string(i + 1) + " ('" + d.name +
                "') debe tener de 1 a 31 caracteres");
    // Each name is compared with every earlier one in upper case, so "cod" after "COD" is refused.
    for (std::size_t j = 0; j < i; ++j)
      if (upperAscii(defs[j].name) == upperAscii(d.name))
        throw bad("el campo " + d.name + " está repetido");
    const StoredForm* form = storedForm(d.type);
    if (form == nullptr) throw bad("el campo " + d.name + " es de un tipo que no se puede crear");
    if (d.type == FieldType::Character && (d.width < 1 || d.width > 254))
      throw bad("el campo " + d.name + " debe tener de 1 a 254 caracteres");
    // Width must be 1 to 20, and positive decimals at most width - 2: N(5,3) passes, N(5,4) is
    // refused.
    if ((d.type == FieldType::Numeric || d.type == FieldType::FloatN) &&
        (d.width < 1 || d.width > 20 || d.decimals < 0 ||
         (d.decimals > 0 && d.decimals > d.width - 2)))
      throw bad("el campo numérico " + d.name + " tiene un ancho o unos decimales no válidos");
    // The stored size counts, so a Float adds 18 whatever its width.
    recordLength += static_cast<std::size_t>(form->size != 0 ? form->size : d.width);
  }
  // The record length has to fit the header's 16-bit field.
  if (recordLength > 65535) throw bad("los registros serían demasiado largos");
}

std::string level7Header(const std::vector<FieldDef>& defs, Date date,
                         std::vector<LayoutField>& fields, std::size_t& recordLength) {
  const DescriptorLayout& desc = kLevel7Descriptors;
  // The descriptors start at 68, plus 48 bytes each, plus the end marker. For ASIGNOMT's seven
  // fields this is 68 + 336 + 1 = 405.
  const std::size_t headerLength = desc.first + desc.size * defs.size() + 1;
  // Zero filling gives each name its NUL ending and leaves unused header bytes at 0.
  std::string h(headerLength, '\0');
  h[header::kVersion] = static_cast<char>(kLevel7Version);
  writeUpdateStamp(&h[header::kLastUpdate], date, 0);
  // The driver name is copied without its terminating NUL.
  std::memcpy(&h[header::kLanguageDriver], kLevel7LanguageDriver,
              sizeof kLevel7LanguageDriver - 1);
  std::size_t offset = 1;  // after the deletion flag
  fields.clear();
  for (std::size_t i = 0; i < defs.size(); ++i) {
    const FieldDef& def = defs[i];
    const StoredForm* form = storedForm(def.type);
    // A type with no stored form keeps its definition; checkLevel7Definitions refuses such types
    // beforehand.
    FieldDef stored{def.name, def.type, def.width, 0};
    if (form != nullptr) {
      stored.type = form->storedAs;
      if (form->size != 0) stored.width = form->size;
      stored.decimals = form->decimals < 0 ? def.decimals : form->decimals;
    }
    char* d = &h[desc.first + desc.size * i];
    std::memcpy(d, def.name.data(), def.name.size());
    d[desc.typeAt] = static_cast<char>(stored.type);
    // Width fits one byte because character widths were held to 254 and numerics to 20.
    d[desc.sizeAt] = static_cast<char>(stored.width);
    d[desc.sizeAt + 1] = static_cast<char>(stored.decimals);
    fields.push_back({stored, offset, static_cast<std::size_t>(stored.width)});
    offset += static_cast<std::size_t>(stored.width);
  }
  h[headerLength - 1] = kEndOfDescriptors;
  writeLE16(&h[header::kHeaderLength], static_cast<std::uint16_t>(headerLength));
  // The final offset is the record length. For ASIGNOMT it is 1 + 4 + 8 + 40 + 8 + 12 + 1 + 10 =
  // 84.
  writeLE16(&h[header::kRecordLength], static_cast<std::uint16_t>(offset));
  recordLength = offset;
  return h;
}

}  // namespace tvi::dbf
