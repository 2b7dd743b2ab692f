/*
 * Converts between the bytes of a table record's fields and text, numbers and truth values, in
 * both directions. The readers (fieldText, fieldInteger, fieldFloat, fieldBool) find each field at
 * its offset in the whole record. fieldInteger and fieldFloat read 4- and 8-byte binary forms
 * directly and otherwise fall back on fieldText and the parse functions; fieldBool always starts
 * from fieldText. The writers hand off to one another: storeBool ends in storeInteger, and
 * storeInteger in storeText, for types they do not write themselves. The foxPro flag picks the
 * little-endian FoxPro binary forms or the big-endian, order-preserving level-7 forms, and
 * blankRecord gives the empty bytes the readers treat as empty.
 */
#include "tables/field_codec.h"

#include <algorithm>
#include <bit>
#include <charconv>
#include <cmath>
#include <cstdio>
#include <cstring>
#include <limits>

namespace tvi::dbf {

std::string formatFloat(double v) {
  if (v == 0) return "0";  // also for -0
  char buf[40];
  // %.15g keeps at most 15 significant digits and drops trailing zeros, so 0.1 reads "0.1" and
  // 2.50 reads "2.5"; very large values switch to exponent form, 1e20 reading "1e+20".
  std::snprintf(buf, sizeof buf, "%.15g", v);
  return buf;
}

namespace {

// Only spaces are trimmed, and then a single leading '+' is dropped, since std::from_chars takes a
// leading '-' but refuses '+': " +7 " becomes "7", while " + 7" keeps an inner blank and fails to
// parse.
std::string_view trimForNumber(std::string_view text) {
  while (!text.empty() && text.front() == ' ') text.remove_prefix(1);
  while (!text.empty() && text.back() == ' ') text.remove_suffix(1);
  if (!text.empty() && text.front() == '+') text.remove_prefix(1);
  return text;
}

}  // namespace

bool parseInteger(std::string_view text, std::int32_t& out) {
  text = trimForNumber(text);
  if (text.empty()) return false;
  std::int32_t value = 0;
  // from_chars reports values beyond the int32 range ("3000000000") as an error and stops at the
  // first character it cannot use, so "12.0" or "12x" leave the end short of the text and fail.
  auto [end, ec] = std::from_chars(text.data(), text.data() + text.size(), value);
  if (ec != std::errc() || end != text.data() + text.size()) return false;
  out = value;
  return true;
}

bool parseFloat(std::string_view text, double& out) {
  text = trimForNumber(text);
  if (text.empty()) return false;
  // The character check comes first because from_chars alone would accept "inf" and "nan"; letters
  // other than e and E, and blanks inside the text, fail here.
  for (char c : text)
    if (!((c >= '0' && c <= '9') || c == '.' || c == '-' || c == 'e' || c == 'E')) return false;
  double value = 0;
  auto [end, ec] = std::from_chars(text.data(), text.data() + text.size(), value);
  // An exponent too large for a double ("1e400") comes back as an out-of-range error, and the
  // finiteness test keeps any non-finite result out as well.
  if (ec != std::errc() || end != text.data() + text.size() || !std::isfinite(value)) return false;
  out = value;
  return true;
}

namespace {

// XORed into level-7 integers so that their big-endian bytes compare in the same order as the
// signed values.
constexpr std::uint32_t kIntegerSignFlip = 0x80000000u;
constexpr std::uint64_t kDoubleSignBit = std::uint64_t(1) << 63;
constexpr std::int64_t kMsPerDay = 86400000;
constexpr std::int64_t kDaysFrom0001To1970 = 719162;
constexpr std::int64_t kJulianDayOf1970 = 2440588;
// Level-7 timestamps past this (about the year 12700) are taken as noise.
constexpr double kLatestTimestampMs = 4e14;
constexpr double kCurrencyUnitsPerOne = 10000.0;  // FoxPro currency counts ten-thousandths

bool allZero(const char* p, std::size_t n) {
  for (std::size_t i = 0; i < n; ++i)
    if (p[i] != 0) return false;
  return true;
}

// Letters a value written as a logical may start with ("Sí" among them),
// and those a logical field holds as other writers store it.
bool meansTrue(char c) { return std::strchr("TtYySs", c) != nullptr; }
bool meansFalse(char c) { return std::strchr("FfNn", c) != nullptr; }
// Unlike meansTrue, these sets hold no 'S': a logical byte holding S reads as empty, not as true.
bool storedTrue(char c) { return std::string_view("TtYy").find(c) != std::string_view::npos; }
bool storedFalse(char c) { return std::string_view("FfNn").find(c) != std::string_view::npos; }

// Whether a field's empty form is zero bytes rather than blanks. FoxPro's
// binary types are text in other families. A type byte 0 counts too in
// FoxPro: nothing is known of such a field, and reading it as empty is
// the safe choice.
bool isBinary(const LayoutField& f, bool foxPro) {
  switch (f.def.type) {
    case FieldType::Integer:
    case FieldType::Autoinc:
    case FieldType::Float:
    case FieldType::Timestamp:
      return true;
    case FieldType::Double:
    case FieldType::Currency:
    case FieldType::DateTime:
    case FieldType::NullFlags:
    case FieldType::General:
    case FieldType::Blob:
    case FieldType::Varbinary:
    case FieldType::Picture:
      return foxPro;
    case FieldType::Memo:
      return foxPro && f.size == 4;  // a block number instead of ten digits
    default:
      return foxPro && static_cast<char>(f.def.type) == '\0';
  }
}

// An 8-byte FoxPro field, which other families store as text.
bool isFoxBinary8(const LayoutField& f, bool foxPro) { return foxPro && f.size == 8; }

// Level-7 doubles are stored so that their bytes sort as the numbers do:
// big-endian, positive values with the sign bit set, negative values with
// every bit inverted. All-zero bytes mean an empty field.
std::uint64_t sortableDouble(double v) {
  // 1.0 has bits 3FF0000000000000 with the sign clear, so the sign bit is set, giving
  // BFF0000000000000; -1.0 has bits BFF0000000000000, which are inverted to 400FFFFFFFFFFFFF and
  // sort below it. 0.0 becomes 8000000000000000, which is not the all-zero empty form.
  std::uint64_t bits = std::bit_cast<std::uint64_t>(v);
  return (bits & kDoubleSignBit) ? ~bits : (bits | kDoubleSignBit);
}
// Undoes sortableDouble: a set sign bit marks a stored non-negative value and is cleared, and
// anything else was inverted. All-zero bytes would invert to all-one bits, which are not a number,
// so callers test allZero before calling this.
double fromSortableDouble(std::uint64_t u) {
  u = (u & kDoubleSignBit) ? (u & ~kDoubleSignBit) : ~u;
  return std::bit_cast<double>(u);
}

// Days since 1970-01-01 to a civil date (proleptic Gregorian).
void civilFromDays(std::int64_t z, int& y, int& m, int& d) {
  // Works in 400-year eras whose years are counted from 1 March, so that a leap day closes its
  // year; the last line moves January and February into the following civil year.
  z += 719468;
  // The era is rounded down for days before its start, where plain division would round toward
  // zero.
  const std::int64_t era = (z >= 0 ? z : z - 146096) / 146097;
  const auto doe = static_cast<unsigned>(z - era * 146097);
  const unsigned yoe = (doe - doe / 1460 + doe / 36524 - doe / 146096) / 365;
  const std::int64_t yy = static_cast<std::int64_t>(yoe) + era * 400;
  const unsigned doy = doe - (365 * yoe + yoe / 4 - yoe / 100);
  const unsigned mp = (5 * doy + 2) / 153;
  d = static_cast<int>(doy - (153 * mp + 2) / 5 + 1);
  m = static_cast<int>(mp < 10 ? mp + 3 : mp - 9);
  y = static_cast<int>(yy + (m <= 2));
}

std::string dateTimeText(std::int64_t daysSince1970, std::int64_t msOfDay) {
  int y = 0, m = 0, d = 0;
  civilFromDays(daysSince1970, y, m, d);
  char buf[40];
  // msOfDay 3723000 prints as 01:02:03: 3723000/3600000 is 1 hour, 3723000/60000 is 62 and modulo
  // 60 gives 2 minutes, and 3723 modulo 60 gives 3 seconds. Milliseconds are dropped.
  std::snprintf(buf, sizeof buf, "%04d-%02d-%02d %02d:%02d:%02d", y, m, d,
                static_cast<int>(msOfDay / 3600000), static_cast<int>(msOfDay / 60000 % 60),
                static_cast<int>(msOfDay / 1000 % 60));
  return buf;
}

// A level-7 timestamp: milliseconds since 0001-01-01 counted from day 1.
std::string timestampText(const char* p) {
  std::uint64_t u = readBE64(p);
  // Stored positive values carry the sign bit, which is cleared here to recover the millisecond
  // count.
  if (u & kDoubleSignBit) u &= ~kDoubleSignBit;
  double ms = std::bit_cast<double>(u);
  // Exactly one day's worth of milliseconds is the smallest value accepted: total/kMsPerDay - 1 is
  // then day 0 since 0001-01-01, and subtracting kDaysFrom0001To1970 turns it into the day count
  // from 1970 that dateTimeText takes.
  if (!std::isfinite(ms) || ms < double(kMsPerDay) || ms > kLatestTimestampMs) return {};
  auto total = static_cast<std::int64_t>(std::llround(ms));
  return dateTimeText(total / kMsPerDay - 1 - kDaysFrom0001To1970, total % kMsPerDay);
}

// A FoxPro datetime: Julian day number, then milliseconds since midnight,
// both little-endian. All zero means empty.
std::string foxDateTimeText(const char* p) {
  // Julian day 2440588 with ms 0 is day 0 counted from 1970 and prints as 1970-01-01 00:00:00. A
  // Julian day of 0 or less, as all-zero bytes give, or a time outside one day reads empty.
  auto julian = static_cast<std::int32_t>(readLE32(p));
  auto ms = static_cast<std::int32_t>(readLE32(p + 4));
  if (julian <= 0 || ms < 0 || ms >= kMsPerDay) return {};
  return dateTimeText(std::int64_t(julian) - kJulianDayOf1970, ms);
}

std::int32_t integerValue(const char* p, bool foxPro) {
  if (foxPro) return static_cast<std::int32_t>(readLE32(p));
  // Level-7 example: 5 is stored as 80000005 and -1 as 7FFFFFFF; all-zero bytes are the empty form
  // and read 0.
  return allZero(p, 4) ? 0 : static_cast<std::int32_t>(readBE32(p) ^ kIntegerSignFlip);
}

// Numbers in character form: canonical integer text when it is one, the
// shortest decimal text otherwise ("3", "2.5"); anything unreadable as it
// stands.
std::string numericText(std::string_view raw) {
  std::string_view t = trimBoth(raw);
  if (t.empty()) return {};
  std::string_view digits = t;
  bool negative = false;
  if (digits.front() == '-' || digits.front() == '+') {
    negative = digits.front() == '-';
    digits.remove_prefix(1);
  }
  if (!digits.empty() &&
      std::all_of(digits.begin(), digits.end(), [](char c) { return c >= '0' && c <= '9'; })) {
    while (digits.size() > 1 && digits.front() == '0') digits.remove_prefix(1);
    // Every leading zero but one goes, so " 007 " reads "7" and "-000" reads "0" rather than "-0".
    if (digits == "0") return "0";
    return (negative ? "-" : "") + std::string(digits);
  }
  double v = 0;
  // Non-integer text such as "1.50" goes through parseFloat and formatFloat to "1.5"; text that is
  // no number at all ("abc") comes back trimmed, as it stands.
  if (parseFloat(t, v)) return formatFloat(v);
  return std::string(t);
}

// Writes `value` into a numeric field's bytes, right-aligned, with the
// field's decimals or as few fewer as make it fit.
bool numericBytes(const LayoutField& f, double v, char* dst) {
  if (!std::isfinite(v)) return false;
  if (v == 0) v = 0;  // no "-0"
  char buf[400];
  // Tries the field's decimals first, then one fewer each time down to none: 123.456 in 5 bytes
  // with 2 decimals gives "123.46" (6 characters, too wide), then "123.5" (5, fits). If even the
  // form with no decimals is too wide, nothing is written and the caller reports DoesNotFit.
  for (int dec = f.def.decimals; dec >= 0; --dec) {
    int n = std::snprintf(buf, sizeof buf, "%.*f", dec, v);
    if (n > 0 && static_cast<std::size_t>(n) <= f.size) {
      // The field is blanked before the text is copied to its right end, so 12.3 with 2 decimals
      // in 6 bytes becomes one blank followed by "12.30".
      std::memset(dst, ' ', f.size);
      std::memcpy(dst + f.size - static_cast<std::size_t>(n), buf, static_cast<std::size_t>(n));
      return true;
    }
  }
  return false;
}

// Level-7 integers have no form for -2147483648: its bytes would be those
// of an empty field.
bool integerBytes(bool foxPro, std::int32_t v, char* dst) {
  // FoxPro integers are plain little-endian two's complement, so every int32 has a form.
  if (foxPro) {
    writeLE32(dst, static_cast<std::uint32_t>(v));
    return true;
  }
  if (v == std::numeric_limits<std::int32_t>::min()) return false;
  // 5 becomes 80 00 00 05 and -1 becomes 7F FF FF FF, so the bytes compare as the values do;
  // -2147483648 would come out as all zeros, the empty form, which is why it is refused above.
  writeBE32(dst, static_cast<std::uint32_t>(v) ^ kIntegerSignFlip);
  return true;
}

void textBytes(const LayoutField& f, std::string_view value, char* dst) {
  // Longer text is cut at the width and shorter text is padded with blanks, with no trimming or
  // checking: "ABCDEF" in 4 bytes stores "ABCD", and "AB" stores "AB" plus two blanks.
  std::size_t n = std::min(value.size(), f.size);
  std::memcpy(dst, value.data(), n);
  std::memset(dst + n, ' ', f.size - n);
}

}  // namespace

std::string blankRecord(const Layout& layout) {
  std::string rec(layout.recordLength, ' ');
  // The first byte is the deletion flag. Every other byte starts as a blank, the empty form of
  // text fields, and binary fields are then zeroed according to isBinary, by type and family.
  rec[0] = kLiveRecord;
  for (const LayoutField& f : layout.fields)
    if (isBinary(f, layout.foxPro))
      std::fill_n(rec.begin() + static_cast<std::ptrdiff_t>(f.offset), f.size, '\0');
  return rec;
}

std::string fieldText(const LayoutField& f, bool foxPro, const char* record) {
  const char* p = record + f.offset;
  std::string_view raw(p, f.size);
  switch (f.def.type) {
    case FieldType::Character:
      // Only trailing blanks go, so leading blanks stay part of a character value.
      return std::string(trimRight(raw));
    case FieldType::Numeric:
    case FieldType::FloatN:
      return numericText(raw);
    case FieldType::Logical: {
      std::string_view t = trimBoth(raw);
      if (t.empty()) return {};
      // Only the first non-blank byte counts: " y" reads "T", and a byte outside T, Y, F and N (in
      // either case) reads empty.
      if (storedTrue(t.front())) return "T";
      if (storedFalse(t.front())) return "F";
      return {};
    }
    case FieldType::Integer:
    case FieldType::Autoinc:
      // A field whose width is not 4 reads empty. In FoxPro, zero bytes are the integer 0 and read
      // "0"; in level 7 they are the empty form.
      if (f.size != 4 || (!foxPro && allZero(p, 4))) return {};
      return std::to_string(integerValue(p, foxPro));
    case FieldType::Float:
      if (f.size != 8 || allZero(p, 8)) return {};
      // All-zero bytes are empty; anything else is decoded from the sortable form.
      return formatFloat(fromSortableDouble(readBE64(p)));
    case FieldType::Timestamp:
      if (f.size != 8 || allZero(p, 8)) return {};
      return timestampText(p);
    case FieldType::Memo:
      return {};  // memo contents live in another file and are not read
    case FieldType::Double:
      // A FoxPro 8-byte double is a raw little-endian IEEE value, so zero bytes read "0"; any
      // other width or family gives the field's trimmed text.
      if (isFoxBinary8(f, foxPro)) return formatFloat(std::bit_cast<double>(readLE64(p)));
      return std::string(trimBoth(raw));
    case FieldType::Currency:
      if (isFoxBinary8(f, foxPro))
        return formatFloat(static_cast<double>(static_cast<std::int64_t>(readLE64(p))) /
                           kCurrencyUnitsPerOne);
      return std::string(trimBoth(raw));
    case FieldType::DateTime:
      if (isFoxBinary8(f, foxPro)) return foxDateTimeText(p);
      return std::string(trimBoth(raw));
    default:
      // Other types: FoxPro binary ones, a type byte of 0 among them, read empty, and the rest
      // give their trimmed text.
      if (isBinary(f, foxPro)) return {};
      return std::string(trimBoth(raw));
  }
}

std::optional<std::int32_t> fieldInteger(const LayoutField& f, bool foxPro, const char* record) {
  // A 4-byte integer field is read directly, where an empty level-7 field gives 0 through
  // integerValue; any other field goes through its text, where "" gives 0 and "2.5" gives nullopt.
  if ((f.def.type == FieldType::Integer || f.def.type == FieldType::Autoinc) && f.size == 4)
    return integerValue(record + f.offset, foxPro);
  const std::string text = fieldText(f, foxPro, record);
  if (text.empty()) return 0;
  std::int32_t v = 0;
  if (!parseInteger(text, v)) return std::nullopt;
  return v;
}

std::optional<double> fieldFloat(const LayoutField& f, bool foxPro, const char* record) {
  const char* p = record + f.offset;
  // A sortable level-7 double is read directly, with all-zero bytes meaning 0.
  if (f.def.type == FieldType::Float && f.size == 8)
    return allZero(p, 8) ? 0 : fromSortableDouble(readBE64(p));
  // A FoxPro 8-byte double is taken bit for bit, with no parsing.
  if (f.def.type == FieldType::Double && isFoxBinary8(f, foxPro))
    return std::bit_cast<double>(readLE64(p));
  const std::string text = fieldText(f, foxPro, record);
  if (text.empty()) return 0;
  double v = 0;
  if (!parseFloat(text, v)) return std::nullopt;
  return v;
}

bool fieldBool(const LayoutField& f, bool foxPro, const char* record) {
  // Each decision rests on the field's text as fieldText gives it, not on its bytes.
  const std::string text = fieldText(f, foxPro, record);
  switch (f.def.type) {
    case FieldType::Logical:
      return text == "T";
    case FieldType::Character:
      // A character value counts by its first letter in meansTrue's set, so "Sí" and "yes" are
      // true and "X" is false.
      return !text.empty() && meansTrue(text.front());
    case FieldType::Numeric:
    case FieldType::FloatN:
    case FieldType::Integer:
    case FieldType::Autoinc:
    case FieldType::Float:
    case FieldType::Double:
    case FieldType::Currency: {
      double v = 0;
      // The text must parse as a number, so an empty field, whose text is "", is false, as is "0";
      // "2.5" is true.
      return parseFloat(text, v) && v != 0;
    }
    default:  // dates, timestamps, memos
      return false;
  }
}

StoreResult storeText(const LayoutField& f, bool foxPro, std::string_view value, char* record) {
  char* dst = record + f.offset;
  // The trimmed copy serves the conversions; character and date fields take the value untrimmed.
  const std::string_view t = trimBoth(value);
  switch (f.def.type) {
    case FieldType::Character:
    case FieldType::Date:
      textBytes(f, value, dst);
      return StoreResult::Stored;
    case FieldType::Numeric:
    case FieldType::FloatN: {
      // Blank text empties a numeric field with blanks; the binary fields below are emptied with
      // zeros instead.
      if (t.empty()) {
        std::memset(dst, ' ', f.size);
        return StoreResult::Stored;
      }
      double v = 0;
      // On NotANumber or DoesNotFit, nothing has been written to the field.
      if (!parseFloat(t, v)) return StoreResult::NotANumber;
      return numericBytes(f, v, dst) ? StoreResult::Stored : StoreResult::DoesNotFit;
    }
    case FieldType::Integer:
    case FieldType::Autoinc: {
      if (t.empty()) {
        std::memset(dst, 0, 4);
        return StoreResult::Stored;
      }
      std::int32_t v = 0;
      // parseInteger refuses fractions and out-of-range text, so "2.5" and "3000000000" are both
      // NotAnInteger.
      if (!parseInteger(t, v)) return StoreResult::NotAnInteger;
      return integerBytes(foxPro, v, dst) ? StoreResult::Stored : StoreResult::DoesNotFit;
    }
    case FieldType::Float: {
      if (t.empty()) {
        std::memset(dst, 0, 8);
        return StoreResult::Stored;
      }
      double v = 0;
      if (!parseFloat(t, v)) return StoreResult::NotANumber;
      // parseFloat has already refused anything non-finite, so every value reaching this line has
      // a sortable form.
      writeBE64(dst, sortableDouble(v));
      return StoreResult::Stored;
    }
    case FieldType::Logical:
      // Only the first letter counts: "yes" and "sí" store T, "no" stores F, and "x" is
      // NotALogical, leaving the byte as it was.
      if (t.empty())
        *dst = ' ';
      else if (meansTrue(t.front()))
        *dst = 'T';
      else if (meansFalse(t.front()))
        *dst = 'F';
      else
        return StoreResult::NotALogical;
      return StoreResult::Stored;
    default:
      // Every other type, including the FoxPro binary ones and memos, is refused.
      return StoreResult::NotWritable;
  }
}

StoreResult storeInteger(const LayoutField& f, bool foxPro, std::int32_t value, char* record) {
  char* dst = record + f.offset;
  switch (f.def.type) {
    case FieldType::Integer:
    case FieldType::Autoinc:
      return integerBytes(foxPro, value, dst) ? StoreResult::Stored : StoreResult::DoesNotFit;
    case FieldType::Float:
      // Every int32 converts to a double exactly, so the stored value is exact.
      writeBE64(dst, sortableDouble(value));
      return StoreResult::Stored;
    case FieldType::Logical:
      *dst = value != 0 ? 'T' : 'F';
      return StoreResult::Stored;
    default:
      // Other types receive the decimal text through storeText, which formats, cuts or refuses it:
      // 42 in a numeric field with 2 decimals becomes "42.00" when that fits, and types storeText
      // does not write give NotWritable.
      return storeText(f, foxPro, std::to_string(value), record);
  }
}

StoreResult storeFloat(const LayoutField& f, bool foxPro, double value, char* record) {
  char* dst = record + f.offset;
  switch (f.def.type) {
    case FieldType::Character:
      // The shortest number text, cut to the width if it is longer.
      textBytes(f, formatFloat(value), dst);
      return StoreResult::Stored;
    case FieldType::Numeric:
    case FieldType::FloatN:
      return numericBytes(f, value, dst) ? StoreResult::Stored : StoreResult::DoesNotFit;
    case FieldType::Float:
      // Infinity and NaN have no stored form here.
      if (!std::isfinite(value)) return StoreResult::NotANumber;
      writeBE64(dst, sortableDouble(value));
      return StoreResult::Stored;
    case FieldType::Integer:
    case FieldType::Autoinc: {
      // std::nearbyint rounds in the current rounding mode, to nearest-even by default, so 2.5
      // stores 2 and 3.5 stores 4. The negated range test also catches NaN, whose comparisons are
      // all false; 3e9 is NotAnInteger, while -2147483648 passes here and level 7 then refuses it
      // as DoesNotFit.
      double r = std::nearbyint(value);
      if (!(r >= std::numeric_limits<std::int32_t>::min() &&
            r <= std::numeric_limits<std::int32_t>::max()))
        return StoreResult::NotAnInteger;
      return integerBytes(foxPro, static_cast<std::int32_t>(r), dst) ? StoreResult::Stored
                                                                      : StoreResult::DoesNotFit;
    }
    case FieldType::Logical:
      *dst = value != 0 ? 'T' : 'F';
      return StoreResult::Stored;
    default:
      return StoreResult::NotWritable;
  }
}

StoreResult storeBool(const LayoutField& f, bool foxPro, bool value, char* record) {
  switch (f.def.type) {
    case FieldType::Logical:
      // Only the field's first byte is written.
      record[f.offset] = value ? 'T' : 'F';
      return StoreResult::Stored;
    case FieldType::Character:
      textBytes(f, value ? "T" : "F", record + f.offset);
      return StoreResult::Stored;
    default:
      // Other types get 1 or 0: "1" in a numeric field through storeText, 1.0 in a Float field, 1
      // in an integer field; types none of these writers handle give NotWritable.
      return storeInteger(f, foxPro, value ? 1 : 0, record);
  }
}

}  // namespace tvi::dbf
