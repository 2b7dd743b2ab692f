#pragma once
// What a run did, item by item what it passed over without a word, and what
// the export's check found that ITACA may refuse. Coordinators ask "where
// did my class go?": the report answers it. The command line writes it as
// JSON; the window shows its details on request.

#include <cstddef>
#include <string>
#include <utility>
#include <vector>

namespace tvi {

struct ReportItem {
  std::string kind;    // stable identifier, e.g. "sesion_sin_clase"
  std::string detail;  // Spanish text for a person, UTF-8
};

// The items of one kind, in the order the run met them.
struct ReportGroup {
  std::string kind;
  std::string heading;  // short Spanish heading for a person
  std::vector<std::string> details;
};

// The Spanish heading of a kind of item; the kind itself for one unknown here.
std::string kindHeading(const std::string& kind);

// The heading of the warnings of the export's check against ITACA.
inline constexpr const char* kItacaCheckHeading = "Comprobación para ITACA";

// The window's details of a run that passed nothing over.
inline constexpr const char* kNothingPassedOver = "No se ha omitido ningún elemento.";
// The count of a kind's items as the details give it: "1 elemento", "3 elementos".
std::string elementCount(std::size_t n);

class Report {
 public:
  void clear();
  // Sets (or replaces) a count: records per table, records written per kind.
  void setCount(const std::string& what, std::size_t n);
  void add(std::string kind, std::string detail);
  // Something written that ITACA may refuse or misfile (the export's check);
  // a warning, not an item passed over.
  void addWarning(std::string kind, std::string detail);
  // A line a person reads before the items: what the run wrote and where,
  // where the previous tables were kept.
  void addNote(std::string text);

  const std::vector<std::pair<std::string, std::size_t>>& counts() const { return counts_; }
  const std::vector<ReportItem>& items() const { return items_; }
  const std::vector<ReportItem>& warnings() const { return warnings_; }
  const std::vector<std::string>& notes() const { return notes_; }

  // {"run": ..., "counts": {...}, "warnings": [{"kind":..,"detail":..}],
  // "passed_over": [{"kind":..,"detail":..}]}, with "notes": [...] after
  // "run" when there are notes; "warnings" is there, empty, when there are
  // none. Indented by two; a byte that is not UTF-8 shows as U+FFFD.
  std::string toJson(const std::string& run) const;
  // The items grouped by kind, kinds in the order of their first item.
  std::vector<ReportGroup> groups() const;
  // The warnings likewise.
  std::vector<ReportGroup> warningGroups() const;
  // Whether a person has anything to read after a run: a warning, a note or
  // an item passed over.
  bool hasSomethingToTell() const;
  // The report as the window's details show it and a ".txt" receives it:
  // the warnings first, under kItacaCheckHeading, then the notes, then per
  // kind "heading (count):" with each item indented, or kNothingPassedOver.
  std::string detailsText() const;
  // The groups as text for a person: per kind "heading (count):", then each
  // item's detail indented; with maxPerKind > 0, a kind's items after that
  // many end in "… y N más (véase --report)" (moreHint replaces the part in
  // parentheses; empty leaves it out). Empty when nothing was passed over.
  std::string passedOverText(std::size_t maxPerKind = 0,
                             const std::string& moreHint = "véase --report") const;
  // The warnings the same way, after a line "Comprobación para ITACA (N
  // avisos):"; empty when there are none.
  std::string warningsText(std::size_t maxPerKind = 0,
                           const std::string& moreHint = "véase --report") const;

 private:
  std::vector<std::pair<std::string, std::size_t>> counts_;
  std::vector<ReportItem> items_;
  std::vector<ReportItem> warnings_;
  std::vector<std::string> notes_;
};

}  // namespace tvi
