#include "tables/key_index.h"

#include <algorithm>

#include "tables/field_codec.h"

namespace tvi::dbf {

namespace {

// A key of several fields is each text after its length, so that no two
// lists of texts make the same key. A key of one field is the text itself,
// the common case, which then costs no copy.
void appendKeyPart(std::string& key, std::string_view part) {
  auto n = static_cast<std::uint32_t>(part.size());
  key.append(reinterpret_cast<const char*>(&n), sizeof n);
  key.append(part);
}

}  // namespace

KeyIndex::KeyIndex(const Layout& layout, std::vector<std::size_t> keyFields,
                   std::string_view records)
    : keyFields_(std::move(keyFields)) {
  const std::size_t count = records.size() / layout.recordLength;
  records_.reserve(count);
  for (std::size_t i = 0; i < count; ++i) {
    const char* record = records.data() + i * layout.recordLength;
    if (!isDeleted(record))
      records_[keyOf(layout, record)].push_back(static_cast<std::uint32_t>(i));
  }
}

std::string KeyIndex::keyOf(const Layout& layout, const char* record) const {
  if (keyFields_.size() == 1) return fieldText(layout.fields[keyFields_[0]], layout.foxPro, record);
  std::string key;
  for (std::size_t f : keyFields_)
    appendKeyPart(key, fieldText(layout.fields[f], layout.foxPro, record));
  return key;
}

std::string KeyIndex::keyOf(std::vector<std::string> texts) const {
  if (texts.size() == 1) return std::move(texts[0]);
  std::string key;
  for (const std::string& text : texts) appendKeyPart(key, text);
  return key;
}

std::optional<std::size_t> KeyIndex::first(const std::string& key) const {
  auto it = records_.find(key);
  if (it == records_.end() || it->second.empty()) return std::nullopt;
  return it->second.front();
}

void KeyIndex::add(const Layout& layout, std::size_t recordNo, const char* record) {
  // An appended record comes after every other: its number goes last, with
  // no search for its place.
  records_[keyOf(layout, record)].push_back(static_cast<std::uint32_t>(recordNo));
}

void KeyIndex::change(const Layout& layout, std::size_t recordNo, const char* before,
                      const char* after) {
  std::string oldKey = keyOf(layout, before);
  std::string newKey = keyOf(layout, after);
  if (oldKey == newKey) return;
  erase(oldKey, static_cast<std::uint32_t>(recordNo));
  insert(newKey, static_cast<std::uint32_t>(recordNo));
}

void KeyIndex::remove(const Layout& layout, std::size_t recordNo, const char* record) {
  erase(keyOf(layout, record), static_cast<std::uint32_t>(recordNo));
}

void KeyIndex::insert(const std::string& key, std::uint32_t recordNo) {
  auto& list = records_[key];
  list.insert(std::lower_bound(list.begin(), list.end(), recordNo), recordNo);
}

void KeyIndex::erase(const std::string& key, std::uint32_t recordNo) {
  auto it = records_.find(key);
  if (it == records_.end()) return;
  auto& list = it->second;
  auto pos = std::lower_bound(list.begin(), list.end(), recordNo);
  if (pos != list.end() && *pos == recordNo) list.erase(pos);
  if (list.empty()) records_.erase(it);
}

}  // namespace tvi::dbf
