#pragma once
// The values of fields: how each field type's bytes read as text, numbers
// and truth values, and how values are written into them. Internal to
// src/tables.
//
// Every function takes a whole record (`record` points at its deletion
// flag) and the field as the layout describes it; `foxPro` is the file's
// family, which decides the byte order of binary fields. Nothing here
// throws: a value that a field cannot take is reported by the result, and
// the table words the message.
//
// Reading never fails: bytes that make no value of their type read as
// empty text. An empty field (blanks, or zeros for a binary field) reads
// as "" and as the number 0.

#include <cstdint>
#include <optional>
#include <string>
#include <string_view>

#include "tables/dbf_format.h"

namespace tvi::dbf {

// Number texts: "3", "2.5", "-0.125" (up to 15 significant digits).
std::string formatFloat(double v);
// Whole-text conversions (blanks around allowed, a leading '+' too); false
// when the text is not a number of that kind. Only plain decimal notation
// with an optional exponent is a number: no "inf", "nan" or hexadecimal.
bool parseInteger(std::string_view text, std::int32_t& out);
bool parseFloat(std::string_view text, double& out);

// A record not deleted with every field empty.
std::string blankRecord(const Layout& layout);

// The value as text: what asString gives and what locate compares.
// Character fields lose their right-hand padding; numbers read in their
// shortest form ("3", "2.5"); a logical reads "T", "F" or "".
std::string fieldText(const LayoutField& field, bool foxPro, const char* record);
// The value as a number; nullopt when its text is not a number of the
// kind (fieldText says which text).
std::optional<std::int32_t> fieldInteger(const LayoutField& field, bool foxPro,
                                         const char* record);
std::optional<double> fieldFloat(const LayoutField& field, bool foxPro, const char* record);
// True for a logical "T", a text starting with T, Y or S (either case), a
// number other than 0; false for anything else, dates and memos included.
bool fieldBool(const LayoutField& field, bool foxPro, const char* record);

enum class StoreResult {
  Stored,
  NotANumber,    // the text is not a number, or the number not finite
  NotAnInteger,  // the text is not an integer, or the number out of range
  NotALogical,   // the text starts with none of T, Y, S, F, N
  DoesNotFit,    // a number too wide for a numeric field, or an integer
                 // the level-7 form cannot hold (-2147483648)
  NotWritable,   // a type this engine reads but does not write
};

// Writes a value into the field's bytes of `record`; on any result other
// than Stored they are left as they were.
// Text goes to a character or date field as it is, cut to the width; to
// other types it is converted ("" empties the field). Numbers go to
// character fields as text, to logicals as T for non-zero.
[[nodiscard]] StoreResult storeText(const LayoutField& field, bool foxPro, std::string_view value,
                                    char* record);
[[nodiscard]] StoreResult storeInteger(const LayoutField& field, bool foxPro, std::int32_t value,
                                       char* record);
[[nodiscard]] StoreResult storeFloat(const LayoutField& field, bool foxPro, double value,
                                     char* record);
[[nodiscard]] StoreResult storeBool(const LayoutField& field, bool foxPro, bool value,
                                    char* record);

}  // namespace tvi::dbf
