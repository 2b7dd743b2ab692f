#pragma once
// The ITACA document service: an XML file loaded whole into a pugixml DOM.
//
// Elements are found by absolute paths of element names ("/centro/aulas/aula"),
// walked name by name in document order; no XPath engine is involved. Every
// value read is trimmed of characters 0 to 32 and handed out as UTF-8.
//
// Encodings read: UTF-8 (with or without BOM), UTF-16 (with BOM),
// ISO-8859-1 and Windows-1252 as the declaration says; a byte order mark
// wins over a declaration that contradicts it. Any other declared encoding
// is refused with a message naming it. A document is saved in the encoding
// it was read in, which is the one its declaration names (UTF-8 when it has
// none and no byte order mark says otherwise), with a byte order mark when
// the input had one. Characters a one-byte encoding cannot hold are saved as
// character references, so nothing is lost.
//
// Every top-level node (declaration, comments, processing instructions, the
// document type declaration) is kept as read and saved as it stands.
//
// No DTD and no external entity is ever loaded, and no declared entity
// expanded: a document whose type declaration declares anything (an
// internal subset) or names an external DTD is refused, on every load path,
// with a message naming the file. A bare <!DOCTYPE centro> is read.
// References to undeclared entities stay as literal text.

#include <filesystem>
#include <functional>
#include <optional>
#include <span>
#include <string>
#include <string_view>
#include <vector>

#include <pugixml.hpp>

#include "itaca/encoding.h"

namespace tvi {

// What to do about an ITACA file the runs cannot use, after the reason.
inline constexpr const char* kCheckItacaFile =
    "Compruebe que es el archivo que exportó ITACA o vuelva a exportarlo.";

class Document {
 public:
  Document() = default;
  Document(const Document&) = delete;
  Document& operator=(const Document&) = delete;
  Document(Document&&) = default;
  Document& operator=(Document&&) = default;

  // Loads the file whole. Throws Error when it cannot be read, is empty
  // (nothing but blanks), is not well-formed (the message gives line and
  // column), declares an encoding
  // that is not supported, or carries declarations in its document type.
  static Document load(const std::filesystem::path& file);
  // Parses a document held in memory (tests, fuzzing); same rules as load.
  static Document parse(std::string_view bytes, const std::string& name = "documento");

  // Same, but of the root element's children only those named in
  // `collections` enter the tree; the others are checked as the rest is and
  // then left out, so a file's bulk (pupils, families, absences) costs no
  // memory. Every top-level node and the root with its attributes are kept.
  // A file that loads whole loads so too, and one that does not gives the
  // same message. Reading a path through a child left out is an error, so
  // a run that reads a collection it did not ask for fails loudly.
  static Document load(const std::filesystem::path& file,
                       std::span<const std::string_view> collections);
  static Document parse(std::string_view bytes, const std::string& name,
                        std::span<const std::string_view> collections);

  // The names of the root's children left out of the tree, each once.
  const std::vector<std::string>& leftOut() const { return leftOut_; }

  // The elements at an absolute path, in document order; possibly none.
  std::vector<pugi::xml_node> select(std::string_view path) const;
  // The first element at a path, or an empty node.
  pugi::xml_node selectSingle(std::string_view path) const;

  // The root element (empty node when there is none).
  pugi::xml_node root() const { return doc_.document_element(); }

  pugi::xml_document& dom() { return doc_; }
  const pugi::xml_document& dom() const { return doc_; }

  // The encoding the file was read in, by its lower-case name: "utf-8",
  // "utf-16", "iso-8859-1" or "windows-1252" ("utf-8" for a new document).
  std::string encoding() const { return encodingName(encoding_); }

  // Writes the document in its declared encoding, atomically: a temporary
  // file in the same folder, then a rename over the target. On failure no
  // partial file is left and an earlier file at that path stays whole.
  void save(const std::filesystem::path& file) const;

 private:
  // Parses a UTF-8 buffer allocated with pugixml's allocator, taking it
  // over. `original` gives the text again, untouched by the in-place parse,
  // to place an error by line and column.
  static Document fromBuffer(char* utf8, std::size_t size, const EncodingGuess& guess,
                             const std::string& name,
                             const std::function<std::string()>& original);
  // The same over a buffer the filter has cut; nothing when the parser
  // refuses it (the caller then parses the original whole for the message).
  // Takes the buffer over on every path.
  static std::optional<Document> fromFiltered(char* utf8, std::size_t size, const EncodingGuess& guess,
                                              const std::string& name,
                                              std::span<const std::string_view> collections);
  // Throws when `path` goes through a child of the root left out.
  void checkLoaded(std::string_view path) const;

  pugi::xml_document doc_;
  XmlEncoding encoding_ = XmlEncoding::Utf8;
  bool bom_ = false;
  std::vector<std::string> leftOut_;
};

// The value of an attribute, trimmed of characters 0 to 32; empty text when
// the node or the attribute is missing.
std::string attr(pugi::xml_node node, const char* name);

// Both runs read ITACA exports only: throws Error, naming the file and the
// root it found, when the root element of `doc` (loaded from `file`) is not
// "centro".
void checkItacaRoot(const Document& doc, const std::filesystem::path& file);

}  // namespace tvi
