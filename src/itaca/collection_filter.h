#pragma once
// Leaving out of a document the collections no run reads.
//
// A real ITACA export carries the whole school: pupils, families and their
// absences make up most of its bytes, and a DOM of them would take several
// times the file's size in memory. The runs read a dozen small collections.
// This filter walks the text once, finds the children of the root element,
// and cuts out every child whose name is not wanted, so only the rest
// reaches the parser's tree.
//
// Nothing cut is taken on trust: each cut child is parsed by the same XML
// parser the document uses, in pieces of bounded size, and the rest is
// parsed whole afterwards. So the filter never accepts a text the parser
// would refuse. When the filter cannot follow the text (anything it does
// not expect, or a piece the parser refuses), it says so and the caller
// parses the whole text as it stands: the messages for a bad file are then
// exactly those of the whole parse.

#include <cstddef>
#include <span>
#include <string>
#include <string_view>
#include <vector>

namespace tvi {

struct FilterResult {
  bool followed = false;              // false: parse the original text whole
  std::size_t size = 0;               // the text's size after the cuts
  std::vector<std::string> leftOut;   // names of the children cut, each once
};

// `text` is UTF-8 (a byte order mark is allowed) of `size` bytes. On
// success the kept bytes are moved to the front of `text` and `size` of the
// result tells how many; the cut bytes are overwritten. When `followed` is
// false the contents of `text` are unspecified (the pieces are parsed in
// place) and the caller must read the original again.
//
// Throws std::bad_alloc when the parser runs out of memory.
FilterResult leaveOutCollections(char* text, std::size_t size,
                                 std::span<const std::string_view> wanted);

}  // namespace tvi
