/*
 * Implements Table over a file held whole in memory. open() reads the file once into `header` and
 * `records`, parses its layout and maps upper-case field names to positions. The cursor moves over
 * records not deleted. append() and edit() fill `buffer`, the set* calls write into it, and post()
 * stores it, either writing to the file at once or only marking memory unwritten for close() to
 * write whole. Hash indexes that locate() builds on demand are kept in step by append, edit and
 * delete, and dropped by pack. Moving, closing and packing post a pending change first.
 */
#include "tables/table.h"

#include <cstring>
#include <limits>
#include <unordered_map>

#include "common/error.h"
#include "common/text.h"
#include "disk/file_error.h"
#include "disk/file_system.h"
#include "disk/name_lookup.h"
#include "tables/dbf_format.h"
#include "tables/field_codec.h"
#include "tables/key_index.h"
#include "tables/table_messages.h"

namespace tvi {

namespace {

using dbf::tableLabel;
using dbf::upperAscii;
using dbf::writeFailureMessage;
using Field = dbf::LayoutField;

// Marks "no record", both as the cursor with nothing current and as nextLive's answer when none is
// left; record counts fit 32 bits, so no real index reaches it.
constexpr std::size_t kNone = static_cast<std::size_t>(-1);

// What to do when a table cannot be created in its folder, whatever the
// system's reason.
constexpr const char* kCheckTablesFolder =
    "Compruebe que la carpeta existe, que no es de solo lectura y que le queda espacio libre, "
    "y vuelva a intentarlo.";

// What to do when a table the run reads is not there: Velmaran's tables
// are written by the import, SOLUC by Velmaran itself.
constexpr const char* kCheckVelmaranFolder =
    "Compruebe que la carpeta de las tablas es la de Velmaran y que el horario se importó desde "
    "ITACA, y vuelva a intentarlo.";

// Strips the extension only when it is ".DBF" in any letter case: "alumnos.dbf" gives "alumnos",
// while "x.txt" stays as given.
std::string baseName(const std::string& name) {
  const std::filesystem::path p = utf8Path(name);
  if (upperAscii(displayPath(p.extension())) == ".DBF") return displayPath(p.stem());
  return name;
}

// Adds ".DBF" only when the name has no extension: "ALUMNOS" becomes "ALUMNOS.DBF", while "a.txt"
// stays as it is.
std::string fileNameOf(const std::string& name) {
  return utf8Path(name).has_extension() ? name : name + ".DBF";
}

// Field names are looked up by string_view without building a string.
struct NameHash {
  using is_transparent = void;
  // Together with std::equal_to<> this makes the map transparent, so fieldByName.find(string_view)
  // needs no temporary std::string.
  std::size_t operator()(std::string_view s) const { return std::hash<std::string_view>()(s); }
};
using FieldMap = std::unordered_map<std::string, std::size_t, NameHash, std::equal_to<>>;

}  // namespace

struct Table::Impl {
  enum class Mode { Browse, Append, Edit };

  // `label` is built from the member `name`, not the parameter, which has already been moved from;
  // this depends on `name` being declared before `label`.
  Impl(std::filesystem::path folder, std::string name, bool exclusive, Writes writes)
      : folder(std::move(folder)), name(std::move(name)), label(baseName(this->name)),
        exclusive(exclusive), writeThrough(writes == Writes::Through) {}

  // As bound; fixed for the life of the table.
  const std::filesystem::path folder;
  const std::string name;
  const std::string label;  // the name without ".DBF", for messages
  const bool exclusive;
  const bool writeThrough;  // false: Writes::AtClose
  std::vector<FieldDef> definitions;  // for create

  // While open: the file, its header and records as held in memory. The
  // layout's count is the records in the file, deleted ones included.
  std::unique_ptr<OpenFile> file;  // none while closed
  // The file as spelled on disk, set at open and used in messages.
  std::filesystem::path path;
  // The header bytes up to layout.headerLength; postAppend keeps its update stamp current and pack
  // rewrites its record count, so close and pack can write it out as is.
  std::string header;
  dbf::Layout layout;
  std::vector<FieldDef> storedDefinitions;  // layout.fields[i].def, for fields()
  FieldMap fieldByName;                     // upper-case names
  std::string records;                      // layout.count whole records
  std::size_t live = 0;                     // records not deleted
  // Taken once at open and stamped into the header on every append.
  dbf::Date today;
  bool unwritten = false;  // memory holds changes the file lacks (written at close)
  // One index per ordered list of key fields, each built on the first locate by that list.
  std::vector<dbf::KeyIndex> indexes;

  // The cursor, and the record being appended or edited.
  std::size_t current = kNone;
  // True with current == kNone means there is no live record; true with a record current means
  // next() went past the last one.
  bool atEnd = true;
  Mode mode = Mode::Browse;
  // A working copy of one record during append or edit: set* write here, and only a post copies it
  // into `records`.
  std::string buffer;

  std::size_t count() const { return layout.count; }
  const char* record(std::size_t i) const { return records.data() + i * layout.recordLength; }
  bool deleted(std::size_t i) const { return dbf::isDeleted(record(i)); }
  // The header comes first, then fixed-length records: with a 296-byte header and 50-byte records,
  // record 2 starts at 396. The 64-bit product avoids overflow on large files.
  std::uint64_t fileOffset(std::size_t i) const {
    return header.size() + std::uint64_t(i) * layout.recordLength;
  }

  // Returns kNone when `from` is at or past the count, for example when called with the index
  // after the last record.
  std::size_t nextLive(std::size_t from) const {
    for (std::size_t i = from; i < count(); ++i)
      if (!deleted(i)) return i;
    return kNone;
  }

  void requireOpen() const {
    if (!file) throw Error("La tabla " + label + " no está abierta.");
  }

  // Tries the name as given first, which is cheap when the caller already uses upper case, and
  // only then an upper-cased copy.
  const Field& field(std::string_view fieldName) const {
    requireOpen();
    auto it = fieldByName.find(fieldName);
    if (it == fieldByName.end()) it = fieldByName.find(upperAscii(fieldName));
    if (it == fieldByName.end())
      throw Error(tableLabel(label, path) + " no tiene el campo " + std::string(fieldName) + ".");
    return layout.fields[it->second];
  }

  // The bytes field reads see: the record being appended or edited, else
  // the current record; null when there is none.
  const char* currentBytes() const {
    // During append or edit, reads see the values assigned so far, not the stored record.
    if (mode != Mode::Browse) return buffer.data();
    if (current == kNone) return nullptr;
    return record(current);
  }

  // Throws outside append or edit, so set* never write into `records` directly.
  char* editableBytes(const Field& f) {
    if (mode == Mode::Browse)
      throw Error("La tabla " + label + " no está en edición: no se puede asignar el campo " +
                  f.def.name + ".");
    return buffer.data();
  }

  // Throws the message for a value a field did not take. `shown` makes the
  // value's text as the caller gave it, only when there is a message: a
  // number's text costs more than storing it.
  template <class Shown>
  void check(dbf::StoreResult result, const Field& f, Shown&& shown) const {
    // `shown` is only called on failure, so a successful store never formats the value.
    if (result != dbf::StoreResult::Stored) refuse(result, f, shown());
  }

  void refuse(dbf::StoreResult result, const Field& f, std::string_view shown) const {
    switch (result) {
      case dbf::StoreResult::Stored:
        return;
      case dbf::StoreResult::NotANumber:
        throw Error(dbf::floatError(shown));
      case dbf::StoreResult::NotAnInteger:
        throw Error(dbf::integerError(shown));
      case dbf::StoreResult::NotALogical:
        throw Error(dbf::logicalError(shown));
      case dbf::StoreResult::DoesNotFit:
        throw Error("El valor " + std::string(dbf::trimBoth(shown)) + " no cabe en el campo " +
                    f.def.name + " de la tabla " + label + ".");
      case dbf::StoreResult::NotWritable:
        throw Error("El campo " + f.def.name + " de la tabla " + label +
                    " es de un tipo que no se puede escribir.");
    }
  }

  // Compares the whole ordered list, so "A;B" and "B;A" get separate indexes. A new index is built
  // from the records as they are now.
  dbf::KeyIndex& indexFor(const std::vector<std::size_t>& keyFields) {
    for (dbf::KeyIndex& index : indexes)
      if (index.keyFields() == keyFields) return index;
    return indexes.emplace_back(layout, keyFields, records);
  }

  // Puts a change into the file now, or leaves it for close().
  template <class Write>
  void toFile(Write&& write) {
    // With AtClose the write is skipped and only the flag is set; the caller still updates memory,
    // and close() writes it all later.
    if (writeThrough)
      write();
    else
      unwritten = true;
  }

  // Writes the file whole: `head`, then `body`, then the end marker.
  void writeWhole(const std::string& head, const std::string& body) {
    file->writeAt(0, head.data(), head.size());
    file->writeAt(head.size(), body.data(), body.size());
    file->writeAt(head.size() + body.size(), &dbf::kEndOfFile, 1);
    // Truncation drops any old bytes past the new end marker, which matters after pack, when the
    // file gets shorter.
    file->truncate(head.size() + body.size() + 1);
  }

  void postAppend();
  void postEdit();
  void release();
};

// ---------------------------------------------------------------------------
// Binding and definitions

Table::Table(std::filesystem::path folder, std::string name, bool exclusive, Writes writes)
    : impl_(std::make_unique<Impl>(std::move(folder), std::move(name), exclusive, writes)) {}

Table::~Table() {
  // An unposted change is dropped here: the destructor may run while an
  // error is on its way out, and then nothing more may be written.
  impl_->mode = Impl::Mode::Browse;
  // Released without writeWhole, so with AtClose every change made since open stays off the disk.
  impl_->file.reset();
}

const std::string& Table::name() const { return impl_->name; }

void Table::clearFields() { impl_->definitions.clear(); }

void Table::addField(FieldDef field) { impl_->definitions.push_back(std::move(field)); }

std::filesystem::path Table::file() const {
  if (impl_->file) return impl_->path;
  // While closed, the file is looked up again on each call, whatever the case of its name.
  return findNoCase(impl_->folder, fileNameOf(impl_->name));
}

const std::vector<FieldDef>& Table::fields() const {
  return impl_->file ? impl_->storedDefinitions : impl_->definitions;
}

bool Table::hasField(std::string_view name) const {
  if (impl_->file) return impl_->fieldByName.count(upperAscii(name)) != 0;
  for (const FieldDef& d : impl_->definitions)
    if (upperAscii(d.name) == upperAscii(name)) return true;
  return false;
}

bool Table::isOpen() const { return impl_->file != nullptr; }

// ---------------------------------------------------------------------------
// Create, open, close

void Table::create() {
  const std::string& label = impl_->label;
  if (isOpen()) throw Error("La tabla " + label + " ya está abierta y no se puede crear de nuevo.");
  // The definitions are checked before the disk is touched, so bad definitions leave any existing
  // file as it was.
  dbf::checkLevel7Definitions(label, impl_->definitions);
  const std::filesystem::path target = openableNoCase(impl_->folder, fileNameOf(impl_->name));
  std::vector<dbf::LayoutField> layoutFields;
  std::size_t recordLength = 0;
  // The layout fields and record length it fills in go unused here: the table stays closed, and
  // open() parses them again.
  std::string bytes =
      dbf::level7Header(impl_->definitions, dbf::today(), layoutFields, recordLength);
  // An empty table is just the header followed by the end marker.
  bytes.push_back(dbf::kEndOfFile);
  try {
    auto out = fileSystem().createEmpty(target);
    try {
      out->writeAt(0, bytes.data(), bytes.size());
    } catch (const FileIoError& e) {
      // The handle is closed before the file is removed; the Error thrown next is not a
      // FileIoError, so the outer catch does not wrap it again.
      out.reset();
      removeQuietly(target);  // no half-written table is left behind
      throw Error(writeFailureMessage(label, target, e.reason()));
    }
  } catch (const FileIoError& e) {
    if (e.kind() == FileFailure::Locked) throw Error(dbf::lockedMessage(label));
    throw Error("No se pudo crear la tabla " + label + " (" + displayPath(target) +
                "): " + e.reason() + ". " + kCheckTablesFolder);
  }
}

void Table::open() {
  if (isOpen()) return;
  Impl& t = *impl_;
  std::filesystem::path source = openableNoCase(t.folder, fileNameOf(t.name));
  std::unique_ptr<OpenFile> f;
  std::string bytes;
  try {
    f = fileSystem().openExisting(source, t.exclusive ? LockMode::Exclusive : LockMode::Shared);
    // The name is respelled as the disk has it, so later messages and path() show the real name.
    source = f->spelledPath(source);
    bytes = f->readAll();
  } catch (const FileIoError& e) {
    if (e.kind() == FileFailure::NotFound)
      throw MissingFile("No existe la tabla " + t.label + " (" + displayPath(source) + "). " +
                        kCheckVelmaranFolder);
    if (e.kind() == FileFailure::Locked) throw Error(dbf::lockedMessage(t.label));
    throw Error("No se pudo abrir la tabla " + t.label + " (" + displayPath(source) +
                "): " + e.reason() + ". Compruebe que tiene permiso para leerla y modificarla, "
                "y vuelva a intentarlo.");
  }
  // Throws for a damaged file before any member changes; `f` then closes on unwind, and the table
  // stays closed.
  t.layout = dbf::parseLayout(bytes, t.label, source);
  t.path = source;
  t.header.assign(bytes.data(), t.layout.headerLength);
  t.storedDefinitions.clear();
  t.fieldByName.clear();
  for (const dbf::LayoutField& lf : t.layout.fields) {
    // emplace keeps an existing key, so with repeated names the first field of that name wins the
    // lookup.
    t.fieldByName.emplace(upperAscii(lf.def.name), t.storedDefinitions.size());
    t.storedDefinitions.push_back(lf.def);
  }
  // Exactly count × recordLength bytes, leaving out the end marker and any bytes after it.
  t.records.assign(bytes.data() + t.layout.headerLength, t.count() * t.layout.recordLength);
  t.live = 0;
  for (std::size_t i = 0; i < t.count(); ++i)
    if (!t.deleted(i)) ++t.live;
  t.today = dbf::today();
  t.mode = Impl::Mode::Browse;
  t.unwritten = false;
  t.indexes.clear();
  // Set last: isOpen() stays false until every member is ready, and first() needs the table open.
  t.file = std::move(f);
  first();
}

void Table::Impl::release() {
  mode = Mode::Browse;
  file.reset();
  records.clear();
  records.shrink_to_fit();
  indexes.clear();
  layout = {};
  storedDefinitions.clear();
  fieldByName.clear();
  live = 0;
  current = kNone;
  atEnd = true;
}

void Table::close() {
  if (!isOpen()) return;
  // The guard releases the table even when post() or the write throws, so close() always leaves it
  // closed.
  struct Release {
    Impl& t;
    ~Release() { t.release(); }
  } release{*impl_};
  post();  // a change not yet posted is kept, not lost
  Impl& t = *impl_;
  // With Writes::Through every post already reached the file.
  if (!t.unwritten) return;
  try {
    t.writeWhole(t.header, t.records);
  } catch (const FileIoError& e) {
    throw Error(writeFailureMessage(t.label, t.path, e.reason()));
  }
}

// ---------------------------------------------------------------------------
// Navigation

void Table::first() {
  impl_->requireOpen();
  // Posting first means a pending change is stored before the cursor leaves its record.
  post();
  impl_->current = impl_->nextLive(0);
  impl_->atEnd = impl_->current == kNone;
}

void Table::next() {
  impl_->requireOpen();
  post();
  Impl& t = *impl_;
  // No current record happens only when the table has no live record.
  if (t.current == kNone) {
    t.atEnd = true;
    return;
  }
  std::size_t n = t.nextLive(t.current + 1);
  if (n == kNone) {
    t.atEnd = true;  // the last record stays current
  } else {
    t.current = n;
    t.atEnd = false;
  }
}

bool Table::eof() const { return !isOpen() || impl_->atEnd; }

std::size_t Table::recordCount() const { return isOpen() ? impl_->live : 0; }

int Table::recNo() const {
  const Impl& t = *impl_;
  // A record being appended has no position yet, so 0; otherwise index 0 reads as record 1.
  if (!isOpen() || t.current == kNone || t.mode == Impl::Mode::Append) return 0;
  return static_cast<int>(t.current + 1);
}

// ---------------------------------------------------------------------------
// Field access

std::string Table::asString(std::string_view field) const {
  const Field& f = impl_->field(field);
  const char* rec = impl_->currentBytes();
  // With no current record, reads give "", while asInteger and asFloat give 0.
  return rec ? dbf::fieldText(f, impl_->layout.foxPro, rec) : std::string();
}

std::int32_t Table::asInteger(std::string_view field) const {
  const Field& f = impl_->field(field);
  const char* rec = impl_->currentBytes();
  if (!rec) return 0;
  if (auto v = dbf::fieldInteger(f, impl_->layout.foxPro, rec)) return *v;
  // The message quotes the field's text: for example, an "N" field holding letters.
  throw Error(dbf::integerError(dbf::fieldText(f, impl_->layout.foxPro, rec)));
}

double Table::asFloat(std::string_view field) const {
  const Field& f = impl_->field(field);
  const char* rec = impl_->currentBytes();
  if (!rec) return 0;
  if (auto v = dbf::fieldFloat(f, impl_->layout.foxPro, rec)) return *v;
  throw Error(dbf::floatError(dbf::fieldText(f, impl_->layout.foxPro, rec)));
}

bool Table::asBool(std::string_view field) const {
  const Field& f = impl_->field(field);
  const char* rec = impl_->currentBytes();
  return rec && dbf::fieldBool(f, impl_->layout.foxPro, rec);
}

void Table::setString(std::string_view field, std::string_view value) {
  const Field& f = impl_->field(field);
  char* rec = impl_->editableBytes(f);
  impl_->check(dbf::storeText(f, impl_->layout.foxPro, value, rec), f, [&] { return value; });
}

void Table::setInteger(std::string_view field, std::int32_t value) {
  const Field& f = impl_->field(field);
  char* rec = impl_->editableBytes(f);
  impl_->check(dbf::storeInteger(f, impl_->layout.foxPro, value, rec), f,
               [&] { return std::to_string(value); });
}

void Table::setFloat(std::string_view field, double value) {
  const Field& f = impl_->field(field);
  char* rec = impl_->editableBytes(f);
  impl_->check(dbf::storeFloat(f, impl_->layout.foxPro, value, rec), f,
               [&] { return dbf::formatFloat(value); });
}

void Table::setBool(std::string_view field, bool value) {
  const Field& f = impl_->field(field);
  char* rec = impl_->editableBytes(f);
  impl_->check(dbf::storeBool(f, impl_->layout.foxPro, value, rec), f,
               [&] { return value ? "1" : "0"; });
}

// ---------------------------------------------------------------------------
// Changes

void Table::append() {
  impl_->requireOpen();
  post();
  // A record appended starts blank, including later fields that repeat a name and so cannot be
  // reached by name.
  impl_->buffer = dbf::blankRecord(impl_->layout);
  impl_->mode = Impl::Mode::Append;
}

void Table::edit() {
  impl_->requireOpen();
  Impl& t = *impl_;
  // A second edit() keeps the values already assigned in the buffer.
  if (t.mode == Impl::Mode::Edit) return;
  // A pending append is posted first, so edit() applies to the record just added, which becomes
  // current.
  post();
  if (t.current == kNone || t.deleted(t.current))
    throw Error("La tabla " + t.label + " no tiene ningún registro que modificar.");
  t.buffer.assign(t.record(t.current), t.layout.recordLength);
  t.mode = Impl::Mode::Edit;
}

void Table::post() {
  Impl& t = *impl_;
  if (t.mode == Impl::Mode::Browse) return;
  const Impl::Mode mode = t.mode;
  // Reset before writing: if the write throws, the change is dropped, and the next move does not
  // post it again.
  t.mode = Impl::Mode::Browse;  // a failed post is not tried again
  if (mode == Impl::Mode::Append)
    t.postAppend();
  else
    t.postEdit();
}

void Table::Impl::postAppend() {
  // The new record goes after every physical record, deleted ones included.
  const std::size_t index = count();
  // The header holds the count in 32 bits, so index + 1 must fit.
  if (index >= std::numeric_limits<std::uint32_t>::max())
    throw Error("La tabla " + label + " no admite más registros.");
  const std::uint64_t at = fileOffset(index);
  // The end marker is added so record and marker go out in one write, then removed again on
  // success, so `records` gets only the record.
  std::string& bytes = buffer;  // the record and the end marker, in one write
  bytes.push_back(dbf::kEndOfFile);
  char stamp[dbf::kUpdateStampSize];
  // The stamp carries today's date and the new count, index + 1, and is written over the header's
  // update field.
  dbf::writeUpdateStamp(stamp, today, static_cast<std::uint32_t>(index + 1));
  try {
    toFile([&] {
      file->writeAt(at, bytes.data(), bytes.size());
      file->writeAt(dbf::header::kLastUpdate, stamp, sizeof stamp);
    });
  } catch (const FileIoError& e) {
    // Put the file back as it was: the old end marker and length need no
    // new space, so this works on a full disk too.
    try {
      char oldCount[4];
      dbf::writeLE32(oldCount, static_cast<std::uint32_t>(index));
      file->writeAt(dbf::header::kRecordCount, oldCount, sizeof oldCount);
      file->writeAt(at, &dbf::kEndOfFile, 1);
      file->truncate(at + 1);
    } catch (const FileIoError&) {
    }
    throw Error(writeFailureMessage(label, path, e.reason()));
  }
  bytes.pop_back();
  // The in-memory header is updated too, so that close() or pack() write the stamp as well.
  std::memcpy(&header[dbf::header::kLastUpdate], stamp, sizeof stamp);
  records.append(buffer);
  layout.count = static_cast<std::uint32_t>(index + 1);
  ++live;
  for (dbf::KeyIndex& ix : indexes) ix.add(layout, index, record(index));
  current = index;
  atEnd = false;
}

void Table::Impl::postEdit() {
  const std::size_t index = current;
  try {
    toFile([&] { file->writeAt(fileOffset(index), buffer.data(), buffer.size()); });
  } catch (const FileIoError& e) {
    throw Error(writeFailureMessage(label, path, e.reason()));
  }
  // Indexes are updated before the memcpy, because change() needs the old bytes still in
  // `records`.
  for (dbf::KeyIndex& ix : indexes) ix.change(layout, index, record(index), buffer.data());
  std::memcpy(records.data() + index * layout.recordLength, buffer.data(), layout.recordLength);
}

void Table::deleteRecord() {
  impl_->requireOpen();
  Impl& t = *impl_;
  if (t.mode == Impl::Mode::Append) {  // deleting a record not yet posted drops it
    t.mode = Impl::Mode::Browse;
    return;
  }
  // A pending edit is dropped too, not posted, before the current record is deleted.
  t.mode = Impl::Mode::Browse;
  if (t.current == kNone || t.deleted(t.current))
    throw Error("La tabla " + t.label + " no tiene ningún registro que borrar.");
  const std::size_t index = t.current;
  try {
    // Only the record's first byte changes, its deletion mark; the file length stays the same.
    t.toFile([&] { t.file->writeAt(t.fileOffset(index), &dbf::kDeletedRecord, 1); });
  } catch (const FileIoError& e) {
    throw Error(writeFailureMessage(t.label, t.path, e.reason()));
  }
  // Removed from the indexes while the record still reads as live, before the mark is set in
  // memory.
  for (dbf::KeyIndex& ix : t.indexes) ix.remove(t.layout, index, t.record(index));
  t.records[index * t.layout.recordLength] = dbf::kDeletedRecord;
  --t.live;
  std::size_t following = t.nextLive(index + 1);
  if (following != kNone) {
    t.current = following;
    t.atEnd = false;
    return;
  }
  t.atEnd = true;
  t.current = kNone;
  // No live record follows, so the nearest earlier live one stays current with eof() true. For
  // example, with records 0 and 1 live and 2 deleted, deleting 1 leaves record 0 current. With
  // none left, current is kNone.
  for (std::size_t i = index; i-- > 0;)
    if (!t.deleted(i)) {
      t.current = i;
      break;
    }
}

bool Table::locate(std::string_view keyFields, const std::vector<std::string>& values) {
  impl_->requireOpen();
  post();
  Impl& t = *impl_;
  std::vector<std::size_t> fields;
  std::size_t start = 0;
  // The `<=` makes an empty string, or one ending in ";", produce an empty field name, which
  // field() rejects. "A;B" gives "A" (0..1) and "B" (2..3), then start is 4 and the loop stops.
  while (start <= keyFields.size()) {
    std::size_t end = keyFields.find(';', start);
    if (end == std::string_view::npos) end = keyFields.size();
    const Field& f = t.field(dbf::trimBoth(keyFields.substr(start, end - start)));
    // field() returns a reference into layout.fields, so the pointer difference gives the field's
    // position.
    fields.push_back(static_cast<std::size_t>(&f - t.layout.fields.data()));
    start = end + 1;
  }
  if (fields.size() != values.size())
    throw Error("La búsqueda en la tabla " + t.label + " por " + std::string(keyFields) +
                " necesita " + std::to_string(fields.size()) + " valores y recibió " +
                std::to_string(values.size()) + ".");

  // Each value as a write to its field would store it, read back.
  std::vector<std::string> texts;
  texts.reserve(fields.size());
  std::string scratch;
  for (std::size_t i = 0; i < fields.size(); ++i) {
    const Field& f = t.layout.fields[fields[i]];
    // A whole record of blanks, so storeText writes at the field's own offset, as a real write
    // would.
    scratch.assign(t.layout.recordLength, ' ');
    if (dbf::storeText(f, t.layout.foxPro, values[i], scratch.data()) != dbf::StoreResult::Stored)
      return false;  // a value the field cannot hold matches no record
    // The value is compared as it would read back: cut to the field's width, and for numeric
    // fields without padding, so "3" and "  3" match.
    texts.push_back(dbf::fieldText(f, t.layout.foxPro, scratch.data()));
  }

  dbf::KeyIndex& index = t.indexFor(fields);
  // Gives the first match in physical order, and deleted records never match.
  const std::optional<std::size_t> found = index.first(index.keyOf(std::move(texts)));
  if (!found) return false;
  t.current = *found;
  t.atEnd = false;
  return true;
}

bool Table::pack() {
  impl_->requireOpen();
  try {
    // A post that fails makes pack give up before anything is rewritten.
    post();
  } catch (const Error&) {
    return false;
  }
  Impl& t = *impl_;
  std::string packed;
  packed.reserve(t.live * t.layout.recordLength);
  for (std::size_t i = 0; i < t.count(); ++i)
    if (!t.deleted(i)) packed.append(t.record(i), t.layout.recordLength);
  std::string header = t.header;
  // Only the copy gets the new count; `t.header` keeps the old one in case it must be written
  // back.
  dbf::writeLE32(&header[dbf::header::kRecordCount], static_cast<std::uint32_t>(t.live));

  // Rewritten in place: the packed file is never longer than the old one,
  // so no new disk space is needed, and on a failure the old bytes are
  // written back.
  try {
    // With AtClose nothing is written here: memory is replaced below, and close() writes it later.
    t.toFile([&] { t.writeWhole(header, packed); });
  } catch (const FileIoError&) {
    try {
      // Puts the old header and records back; truncation in writeWhole restores the old length. A
      // failure here is ignored, and pack returns false anyway.
      t.writeWhole(t.header, t.records);
    } catch (const FileIoError&) {
    }
    return false;
  }
  t.header = std::move(header);
  t.records = std::move(packed);
  t.layout.count = static_cast<std::uint32_t>(t.live);
  // Positions have shifted, so the indexes are rebuilt on the next locate.
  t.indexes.clear();  // rebuilt on the next locate
  t.current = t.nextLive(0);
  t.atEnd = t.current == kNone;
  return true;
}

}  // namespace tvi
