#include "itaca/collection_filter.h"

#include <algorithm>
#include <cstring>
#include <new>

#include <pugixml.hpp>

namespace tvi {

namespace {

// The most text parsed at once while checking what is cut: its tree takes
// a few times this, and is dropped before the next piece. Kept small so
// that a dropped tree stays in the process's heap (the C library gives
// large freed blocks back to the system) and the next piece reuses its
// memory instead of faulting in fresh pages: at 256 KB the pieces of a
// large export cost two and a half times the page faults and half as much
// time again. The fuzzing build makes them tiny, so that its short inputs
// reach the splitting too.
#ifndef TVI_FILTER_PIECE_BYTES
#define TVI_FILTER_PIECE_BYTES (32 * 1024)
#endif
constexpr std::size_t kPieceBytes = TVI_FILTER_PIECE_BYTES;

// How deep the check goes into children too large for one piece. Each
// level reads its element's text once more, and a real export needs two
// (a collection, a large element of it); a text nested deeper is left to
// the whole parse rather than read again and again.
constexpr int kMaxSplitDepth = 8;

// As the document parses, plus fragments: a piece holds several siblings.
constexpr unsigned kPieceOptions = pugi::parse_default | pugi::parse_declaration | pugi::parse_pi |
                                   pugi::parse_comments | pugi::parse_doctype | pugi::parse_fragment;

bool isSpace(char c) { return c == ' ' || c == '\t' || c == '\n' || c == '\r'; }

bool allSpace(const char* from, const char* to) { return std::all_of(from, to, isSpace); }

// Thrown inside the walk when the text is not what the filter expects.
struct Lost {};

class Walker {
 public:
  Walker(char* text, std::size_t size) : begin_(text), end_(text + size) {}

  // The position just past `s` found from `p`.
  const char* after(const char* p, std::string_view s) const {
    const std::string_view rest(p, static_cast<std::size_t>(end_ - p));
    const std::size_t at = rest.find(s);
    if (at == std::string_view::npos) throw Lost{};
    return p + at + s.size();
  }

  bool at(const char* p, std::string_view s) const {
    return static_cast<std::size_t>(end_ - p) >= s.size() && std::memcmp(p, s.data(), s.size()) == 0;
  }

  const char* nextTag(const char* p) const {
    const void* lt = std::memchr(p, '<', static_cast<std::size_t>(end_ - p));
    if (!lt) throw Lost{};
    return static_cast<const char*>(lt);
  }

  // Comments, CDATA sections and processing instructions inside elements;
  // nullptr when `p` starts none of them. A declaration or a document type
  // there is wrong, and a piece parsed alone would not see it so: the whole
  // parse has to say it.
  const char* skipMarkup(const char* p) const {
    if (at(p, "<!--")) return after(p + 4, "-->");
    if (at(p, "<![CDATA[")) return after(p + 9, "]]>");
    if (at(p, "<?")) {
      if (at(p, "<?xml") && (p + 5 == end_ || isSpace(p[5]) || p[5] == '?')) throw Lost{};
      return after(p + 2, "?>");
    }
    if (at(p, "<!")) throw Lost{};
    return nullptr;
  }

  struct StartTag {
    std::string_view name;
    const char* end = nullptr;  // just past '>'
    bool empty = false;         // "<name/>"
  };

  StartTag readStartTag(const char* p) const {
    const char* q = p + 1;
    while (q < end_ && !isSpace(*q) && *q != '/' && *q != '>') ++q;
    if (q == p + 1) throw Lost{};
    StartTag tag;
    tag.name = std::string_view(p + 1, static_cast<std::size_t>(q - p - 1));
    for (;;) {
      while (q < end_ && isSpace(*q)) ++q;
      if (q == end_) throw Lost{};
      if (*q == '>') {
        tag.end = q + 1;
        return tag;
      }
      if (*q == '/') {
        if (q + 1 == end_ || q[1] != '>') throw Lost{};
        tag.end = q + 2;
        tag.empty = true;
        return tag;
      }
      // An attribute: its name, '=', and a quoted value.
      while (q < end_ && *q != '=') {
        if (*q == '>' || *q == '<' || *q == '"' || *q == '\'') throw Lost{};
        ++q;
      }
      if (q == end_) throw Lost{};
      ++q;
      while (q < end_ && isSpace(*q)) ++q;
      if (q == end_ || (*q != '"' && *q != '\'')) throw Lost{};
      const void* close = std::memchr(q + 1, *q, static_cast<std::size_t>(end_ - q - 1));
      if (!close) throw Lost{};
      q = static_cast<const char*>(close) + 1;
    }
  }

  // The end of the element starting at `p`, found by nesting alone (the
  // parser checks names and the rest).
  const char* skipElement(const char* p) const {
    std::size_t depth = 0;
    for (;;) {
      if (const char* q = skipMarkup(p)) {
        p = q;
      } else if (at(p, "</")) {
        const void* gt = std::memchr(p, '>', static_cast<std::size_t>(end_ - p));
        if (!gt || depth == 0) throw Lost{};
        p = static_cast<const char*>(gt) + 1;
        if (--depth == 0) return p;
      } else {
        const StartTag tag = readStartTag(p);
        p = tag.end;
        if (!tag.empty) ++depth;
        if (depth == 0) return p;
      }
      p = nextTag(p);
    }
  }

  // Parses [from, to) alone, in place; it must hold `elements` elements at
  // its top level, as the walk counted them.
  void check(const char* from, const char* to, std::size_t elements) {
    if (from != to) parse(begin_ + (from - begin_), static_cast<std::size_t>(to - from), elements);
  }

  void parse(char* text, std::size_t size, std::size_t elements) {
    // The parser ends its text at a NUL and takes the text's last character
    // for the one the NUL stands for: a piece ending in '>' would pass as
    // far as its NUL, where the whole text may not. NUL has no place in XML.
    if (std::memchr(text, '\0', size) != nullptr) throw Lost{};
    const pugi::xml_parse_result r =
        piece_.load_buffer_inplace(text, size, kPieceOptions, pugi::encoding_utf8);
    if (r.status == pugi::status_out_of_memory) throw std::bad_alloc();
    if (!r) throw Lost{};
    std::size_t found = 0;
    for (pugi::xml_node n : piece_.children()) {
      if (n.type() == pugi::node_element) ++found;
      else if (n.type() == pugi::node_declaration || n.type() == pugi::node_doctype) throw Lost{};
    }
    if (found != elements) throw Lost{};
    piece_.reset();
  }

  // Checks the element starting at `p` in pieces and gives its end.
  const char* checkElement(const char* p, int depth = 0) {
    if (depth > kMaxSplitDepth) throw Lost{};
    const StartTag tag = readStartTag(p);
    if (tag.empty) {
      check(p, tag.end, 1);
      return tag.end;
    }
    // The start tag alone, closed, so its attributes are checked.
    startTag_.assign(p, tag.end);
    startTag_.append("</").append(tag.name).append(">");
    parse(startTag_.data(), startTag_.size(), 1);

    const char* q = tag.end;
    const char* piece = q;
    std::size_t elements = 0;
    for (;;) {
      q = nextTag(q);
      if (const char* markupEnd = skipMarkup(q)) {
        q = markupEnd;
      } else if (at(q, "</")) {
        const char* name = q + 2;
        if (!at(name, tag.name)) throw Lost{};
        const char* r = name + tag.name.size();
        while (r < end_ && isSpace(*r)) ++r;
        if (r == end_ || *r != '>') throw Lost{};
        check(piece, q, elements);
        return r + 1;
      } else {
        if (static_cast<std::size_t>(q - piece) >= kPieceBytes) {
          check(piece, q, elements);
          piece = q;
          elements = 0;
        }
        const char* childEnd = skipElement(q);
        if (static_cast<std::size_t>(childEnd - q) > kPieceBytes) {
          check(piece, q, elements);
          if (checkElement(q, depth + 1) != childEnd) throw Lost{};
          piece = childEnd;
          elements = 0;
        } else {
          ++elements;
        }
        q = childEnd;
      }
    }
  }

  // What comes before the root element: the declaration, comments,
  // processing instructions and a document type without internal subset
  // (one with a subset is left to the whole parse). Gives the root's '<'.
  const char* skipProlog(const char* p) const {
    if (at(p, "\xEF\xBB\xBF")) p += 3;
    for (;;) {
      while (p < end_ && isSpace(*p)) ++p;
      if (at(p, "<?")) {
        p = after(p + 2, "?>");
      } else if (at(p, "<!--")) {
        p = after(p + 4, "-->");
      } else if (at(p, "<!DOCTYPE")) {
        p += 9;
        while (p < end_ && *p != '>') {
          if (*p == '[' || *p == '<') throw Lost{};
          if (*p == '"' || *p == '\'') {
            const void* close = std::memchr(p + 1, *p, static_cast<std::size_t>(end_ - p - 1));
            if (!close) throw Lost{};
            p = static_cast<const char*>(close);
          }
          ++p;
        }
        if (p == end_) throw Lost{};
        ++p;
      } else if (p < end_ && *p == '<' && p + 1 < end_ && p[1] != '!' && p[1] != '/' && p[1] != '?') {
        return p;
      } else {
        throw Lost{};
      }
    }
  }

  struct Cut {
    const char* from;
    const char* to;
  };

  FilterResult run(std::span<const std::string_view> wanted) {
    FilterResult result;
    std::vector<Cut> cuts;
    const StartTag root = readStartTag(skipProlog(begin_));
    if (!root.empty) {
      const char* q = root.end;
      const char* markupEnd = root.end;  // where the text before `q` starts
      for (;;) {
        q = nextTag(q);
        if (const char* end = skipMarkup(q)) {
          q = markupEnd = end;
          continue;
        }
        if (at(q, "</")) break;  // the root's end: the parse checks it and what follows
        const std::string_view name = readStartTag(q).name;
        if (std::find(wanted.begin(), wanted.end(), name) != wanted.end()) {
          q = markupEnd = skipElement(q);
          continue;
        }
        const char* end = checkElement(q);
        // The parse drops blank text and keeps any other: blank text beside
        // a cut child goes with it, or the cut would join it to text beyond.
        Cut cut{q, end};
        if (allSpace(markupEnd, q)) cut.from = markupEnd;
        if (!cuts.empty() && cut.from < cuts.back().to) cut.from = cuts.back().to;
        if (const char* next = nextTag(end); allSpace(end, next)) cut.to = next;
        cuts.push_back(cut);
        if (std::find(result.leftOut.begin(), result.leftOut.end(), name) == result.leftOut.end())
          result.leftOut.emplace_back(name);
        q = markupEnd = end;
      }
    }
    piece_.reset();

    // Moves what is kept to the front, over the cuts.
    char* out = begin_;
    const char* kept = begin_;
    for (const Cut& cut : cuts) {
      const std::size_t n = static_cast<std::size_t>(cut.from - kept);
      std::memmove(out, kept, n);
      out += n;
      kept = cut.to;
    }
    const std::size_t n = static_cast<std::size_t>(end_ - kept);
    std::memmove(out, kept, n);
    out += n;
    result.size = static_cast<std::size_t>(out - begin_);
    result.followed = true;
    return result;
  }

 private:
  char* begin_;
  const char* end_;
  pugi::xml_document piece_;
  std::string startTag_;
};

}  // namespace

FilterResult leaveOutCollections(char* text, std::size_t size, std::span<const std::string_view> wanted) {
  Walker walker(text, size);
  try {
    return walker.run(wanted);
  } catch (const Lost&) {
    return FilterResult{};
  }
}

}  // namespace tvi
