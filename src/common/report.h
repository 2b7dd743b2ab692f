#pragma once
// What a run did, and item by item what it passed over without a word.
// Coordinators ask "where did my class go?": the report answers it. The
// command line writes it as JSON; the window shows its lines on request.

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
  // A line a person reads before the items: what the run wrote and where,
  // where the previous tables were kept.
  void addNote(std::string text);

  const std::vector<std::pair<std::string, std::size_t>>& counts() const { return counts_; }
  const std::vector<ReportItem>& items() const { return items_; }
  const std::vector<std::string>& notes() const { return notes_; }

  // {"run": ..., "counts": {...}, "passed_over": [{"kind":..,"detail":..}]},
  // with "notes": [...] after "run" when there are notes.
  std::string toJson(const std::string& run) const;
  // One line per item, for the window's details box.
  std::vector<std::string> lines() const;
  // The items grouped by kind, kinds in the order of their first item.
  std::vector<ReportGroup> groups() const;
  // Whether a person has anything to read after a run: a note or an item
  // passed over.
  bool hasSomethingToTell() const;
  // The report as the window's details show it and a ".txt" receives it:
  // the notes, then per kind "heading (count):" with each item indented,
  // or kNothingPassedOver.
  std::string detailsText() const;
  // The groups as text for a person: per kind "heading (count):", then each
  // item's detail indented; with maxPerKind > 0, a kind's items after that
  // many end in "… y N más (véase --report)" (moreHint replaces the part in
  // parentheses; empty leaves it out). Empty when nothing was passed over.
  std::string passedOverText(std::size_t maxPerKind = 0,
                             const std::string& moreHint = "véase --report") const;

 private:
  std::vector<std::pair<std::string, std::size_t>> counts_;
  std::vector<ReportItem> items_;
  std::vector<std::string> notes_;
};

}  // namespace tvi
