#pragma once
// An index of an open table's records by the values of a set of key
// fields: what locate looks up instead of scanning. Internal to src/tables.
//
// A record's key is the text of each key field as fieldText reads it, so
// that a value stored into a field and the field read back make the same
// key. Deleted records are not in the index. The records of a key are kept
// in physical order, so the first of them is the record a scan from the
// first record would find.
//
// The index holds record numbers (0-based physical positions), not bytes:
// the table tells it of every record it adds, changes or deletes, and drops
// it when the numbers change (pack) or the file is released. Every call
// takes the layout the index was built over.

#include <cstddef>
#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <unordered_map>
#include <vector>

#include "tables/dbf_format.h"

namespace tvi::dbf {

class KeyIndex {
 public:
  // Indexes the records not deleted of `records`, whole records of the
  // layout's length. `keyFields` are positions in layout.fields.
  KeyIndex(const Layout& layout, std::vector<std::size_t> keyFields, std::string_view records);

  const std::vector<std::size_t>& keyFields() const { return keyFields_; }

  // The key of a record.
  std::string keyOf(const Layout& layout, const char* record) const;
  // The key of one text per key field, in the order of the key fields.
  std::string keyOf(std::vector<std::string> texts) const;

  // The first record (in physical order) with that key.
  std::optional<std::size_t> first(const std::string& key) const;

  // A record appended (after every record indexed), changed from `before`
  // to `after`, or deleted.
  void add(const Layout& layout, std::size_t recordNo, const char* record);
  void change(const Layout& layout, std::size_t recordNo, const char* before, const char* after);
  void remove(const Layout& layout, std::size_t recordNo, const char* record);

 private:
  void insert(const std::string& key, std::uint32_t recordNo);
  void erase(const std::string& key, std::uint32_t recordNo);

  std::vector<std::size_t> keyFields_;
  // Ascending record numbers per key; a key without records is removed.
  std::unordered_map<std::string, std::vector<std::uint32_t>> records_;
};

}  // namespace tvi::dbf
