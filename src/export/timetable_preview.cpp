/*
 * Renders a timetable review as one HTML page: a header, the list of findings, an index, then one
 * weekly grid for each group, teacher and room the records name. The Preview constructor does all
 * the layout work in a fixed order. It gathers the templates and their session hours, picks the
 * day columns, builds the grids of each kind, places each record in a cell of every grid that
 * holds it, and aims each finding at one cell. html() only reads that state. When the reference
 * document is present it supplies names, template sessions and hours; without it, codes are shown
 * as names.
 */
#include "export/timetable_preview.h"

#include <algorithm>
#include <array>
#include <map>
#include <system_error>
#include <unordered_map>
#include <unordered_set>
#include <utility>

#include "common/error.h"
#include "common/path_text.h"
#include "common/report.h"
#include "common/text.h"
#include "disk/atomic_file.h"
#include "disk/file_error.h"
#include "template/dias_horas.h"

namespace tvi {

namespace {

// The three kinds of grid, each with what names its owner in a record.
enum GridKind { Grupos, Docentes, Aulas };

struct GridKindInfo {
  const char* id;       // anchor prefix
  const char* plural;   // index heading
  const char* title;    // grid heading
  const char* without;  // the grid of the records that name none
  ItacaReference::Kind names;
};

// Indexed by GridKind, so the entries must stay in the enum's order: groups, teachers, rooms.
constexpr std::array<GridKindInfo, 3> kGridKinds = {{
    {"grupo", "Grupos", "Grupo", "Clases sin grupo", ItacaReference::Grupo},
    {"docente", "Profesores", "Profesor", "Clases sin profesor", ItacaReference::Docente},
    {"aula", "Aulas", "Aula", "Clases sin aula", ItacaReference::Aula},
}};

// The owner of a record in a kind of grid; nullptr when the record has no
// place there (an occupation in the group and room grids).
const std::string* owner(GridKind kind, const SessionRecord& r) {
  // An occupation appears only in the teacher grids. A record with an empty code still has an
  // owner: it goes to the grid of the records that name none.
  switch (kind) {
    case Grupos:
      return r.occupation ? nullptr : &r.grupo;
    case Docentes:
      return &r.docente;
    case Aulas:
      return r.occupation ? nullptr : &r.aula;
  }
  return nullptr;
}

// Text for HTML, with a malformed UTF-8 sequence shown as U+FFFD.
void appendEscaped(std::string& out, std::string_view text) {
  // Multi-byte UTF-8 sequences are copied unchanged. Only single bytes are checked against the
  // four characters HTML needs escaped inside text and attribute values.
  for (std::size_t pos = 0; pos < text.size();) {
    const Utf8Step step = decodeUtf8(text, pos);
    if (!step.valid) {
      out += "\xEF\xBF\xBD";
    } else if (step.length > 1) {
      out.append(text, pos, step.length);
    } else {
      switch (const char c = text[pos]) {
        case '&': out += "&amp;"; break;
        case '<': out += "&lt;"; break;
        case '>': out += "&gt;"; break;
        case '"': out += "&quot;"; break;
        default: out += c;
      }
    }
    pos += step.length;
  }
}

// A row of the grids: a template's session.
struct RowKey {
  std::string plantilla, orden;  // orden as sessionOrderKey gives it
  bool operator==(const RowKey&) const = default;
};

struct Hours {
  std::string desde, hasta;
  bool operator==(const Hours&) const = default;
};

struct Grid {
  GridKind kind;
  std::string code;  // empty: the records that name none
  std::string title;
  std::vector<std::size_t> records;
  std::string id;
  std::vector<RowKey> rows;
};

// Where a record sits in one grid.
struct Cell {
  std::size_t grid = 0, row = 0, column = 0;
};

// The markup relies on these classes: "s" for one record, "aviso" for a flagged one, "sin-sesion"
// for a cell the template has no session in. td:target outlines the cell a warning link jumps to.
// In print, each grid section starts a new landscape A4 page.
constexpr const char* kStyle = R"(
@page { size: A4 landscape; margin: 10mm; }
body { font-family: "Liberation Sans", Arial, Helvetica, sans-serif; font-size: 10pt; color: #1a1a1a; margin: 1.5em; }
h1 { font-size: 17pt; margin: 0 0 .2em; }
h2 { font-size: 13pt; margin: 0 0 .5em; }
h3 { font-size: 11pt; margin: .8em 0 .3em; }
.centro, .codigo, .horas, .vacio { color: #5a5a5a; }
.codigo { font-weight: normal; font-size: 10pt; }
.avisos { border: 2px solid #b71c1c; background: #fff5f5; padding: .6em 1em; margin: 1em 0; }
.avisos.sin { border-color: #2e7d32; background: #f3faf3; }
.avisos li { margin: .15em 0; }
.avisos a { color: inherit; text-decoration: none; }
.avisos a:hover { text-decoration: underline; }
.indice ul { columns: 4; list-style: none; padding: 0; margin: 0; }
.indice li { break-inside: avoid; }
section.horario { break-before: page; margin-top: 2.5em; }
table.semana { border-collapse: collapse; width: 100%; table-layout: fixed; break-inside: avoid; }
.semana th, .semana td { border: 1px solid #8c8c8c; padding: 2px 4px; vertical-align: top; }
.semana thead th { background: #e3ebf5; }
.semana tbody th { width: 7em; background: #f2f2f2; text-align: left; font-weight: normal; }
td.sin-sesion { background: repeating-linear-gradient(45deg, #e6e6e6 0 4px, #fafafa 4px 8px); }
.s { font-size: 9pt; line-height: 1.25; padding: 1px 2px; }
.s + .s { border-top: 1px dashed #9e9e9e; }
.s b { font-weight: 600; }
.s.ocupacion { font-style: italic; background: #f4f1fa; }
.s.aviso { background: #ffe3e3; outline: 2px solid #c62828; outline-offset: -2px; }
td:target { outline: 3px solid #1565c0; }
.volver { font-size: 9pt; }
@media print {
  body { margin: 0; }
  .volver { display: none; }
  section.horario { margin-top: 0; }
  a { color: inherit; text-decoration: none; }
  * { -webkit-print-color-adjust: exact; print-color-adjust: exact; }
}
)";

class Preview {
 public:
  // The order of these steps matters. placeRecords needs the templates, the columns and every grid
  // already in grids_, and aimFindings reads the cells that placeRecords fills.
  Preview(const TimetableReview& review, Language days)
      : review_(review), reference_(review.reference ? &*review.reference : nullptr),
        days_(days) {
    // One cell slot per record for each kind. Slots of records that have no place in a kind keep
    // the default zeros and are never read for that kind.
    for (std::size_t k = 0; k < kGridKinds.size(); ++k) cells_[k].resize(review.records.size());
    collectTemplates();
    collectColumns();
    for (std::size_t k = 0; k < kGridKinds.size(); ++k) buildGrids(static_cast<GridKind>(k));
    for (Grid& grid : grids_) placeRecords(grid);
    aimFindings();
  }

  std::string html() const {
    std::string out;
    // Only a capacity hint: about 600 bytes per record, plus room for the style sheet and the
    // fixed parts.
    out.reserve(review_.records.size() * 600 + 65536);
    out += "<!DOCTYPE html>\n<html lang=\"es\">\n<head>\n<meta charset=\"utf-8\">\n<title>";
    appendEscaped(out, "Horario de " + centreName());
    out += "</title>\n<style>";
    out += kStyle;
    out += "</style>\n</head>\n<body>\n";
    header(out);
    warnings(out);
    index(out);
    for (std::size_t g = 0; g < grids_.size(); ++g) grid(out, g);
    out += "</body>\n</html>\n";
    return out;
  }

 private:
  std::string centreName() const {
    return review_.denominacion.empty() ? review_.codigo : review_.denominacion;
  }

  // The templates in the order the reference gives their sessions, then
  // those only the records name; per template its sessions' orders and the
  // hours each order has on Monday, or else on its first day.
  void collectTemplates() {
    const auto note = [&](const std::string& plantilla, const std::string& orden, Hours hours) {
      if (std::find(templates_.begin(), templates_.end(), plantilla) == templates_.end())
        templates_.push_back(plantilla);
      // try_emplace keeps the first hours seen for a template and order. Monday's reference
      // sessions are noted first, so their hours win over other days, and reference hours win over
      // the records' own.
      orders_[plantilla].try_emplace(orden, std::move(hours));
    };
    if (reference_) {
      for (const bool monday : {true, false})
        for (const TemplateSession& s : reference_->sessions())
          if ((s.dia == "L") == monday) note(s.plantilla, s.orden, {s.desde, s.hasta});
    }
    for (const SessionRecord& r : review_.records) {
      // Every record's template and order key is noted here. This is why placeRecords always finds
      // a record's row, and why grid() finds the hours of each row.
      note(r.plantilla, sessionOrderKey(r.orden), {r.desde, r.hasta});
      if (std::find(recordTemplates_.begin(), recordTemplates_.end(), r.plantilla) ==
          recordTemplates_.end())
        recordTemplates_.push_back(r.plantilla);
    }
  }

  // Columns by day number less one; the last for a day that is none.
  static std::size_t dayIndex(const std::string& dia) {
    const int day = dayNumber(dia);
    // For example, "X" gives column index 2, and an unknown letter gives 7, the extra column for
    // records without a day.
    return static_cast<std::size_t>(day ? day - 1 : 7);
  }

  // Monday to Friday always; Saturday and Sunday when a record or a
  // template session falls on them; a last column for records whose day is
  // no day of the week.
  void collectColumns() {
    // Indexes 0 to 6 are Monday to Sunday and index 7 is the no-day column. Only Monday to Friday
    // start as used.
    std::array<bool, 8> used{true, true, true, true, true, false, false, false};
    for (const SessionRecord& r : review_.records) used[dayIndex(r.dia)] = true;
    if (reference_)
      for (const TemplateSession& s : reference_->sessions())
        if (dayNumber(s.dia)) used[dayIndex(s.dia)] = true;
    // Unused days keep kNone. Every record's day was marked used above, so column() never returns
    // kNone for a record.
    columnOfDay_.fill(kNone);
    for (std::size_t d = 0; d < used.size(); ++d) {
      if (!used[d]) continue;
      columnOfDay_[d] = columns_.size();
      columns_.push_back(d < 7 ? dayLetter(static_cast<int>(d) + 1) : "");
    }
  }

  std::size_t column(const SessionRecord& r) const { return columnOfDay_[dayIndex(r.dia)]; }

  std::string label(ItacaReference::Kind kind, const std::string& code) const {
    // Without a reference, or when the reference gives an empty name, the code itself is the
    // label.
    const std::string& name = reference_ ? reference_->name(kind, code) : std::string();
    return name.empty() ? code : name;
  }

  void buildGrids(GridKind kind) {
    const GridKindInfo& info = kGridKinds[kind];
    std::vector<Grid> grids;
    std::unordered_map<std::string, std::size_t> byCode;
    for (std::size_t i = 0; i < review_.records.size(); ++i) {
      const std::string* code = owner(kind, review_.records[i]);
      if (!code) continue;
      // The first record with a code creates its grid. Later records with the same code join it,
      // in record order.
      const auto [it, added] = byCode.try_emplace(*code, grids.size());
      if (added)
        grids.push_back({kind, *code, code->empty() ? info.without : label(info.names, *code), {}, {}, {}});
      grids[it->second].records.push_back(i);
    }
    // By name, the grid of the records that name none last.
    std::sort(grids.begin(), grids.end(), [](const Grid& a, const Grid& b) {
      // Equal titles are ordered by code, so grids with the same name still come out in a fixed
      // order.
      if (a.code.empty() != b.code.empty()) return b.code.empty();
      return std::tie(a.title, a.code) < std::tie(b.title, b.code);
    });
    for (Grid& grid : grids) {
      // Ids are numbered from 1 within each kind after sorting, for example "docente-3".
      // kindCount_ ends up as the number of grids of that kind, which the index shows.
      grid.id = std::string(info.id) + "-" + std::to_string(++kindCount_[kind]);
      grids_.push_back(std::move(grid));
    }
  }

  // The rows of a grid are every session of the templates its records use,
  // with any other session a record names; each record goes to its cell.
  void placeRecords(Grid& grid) {
    std::vector<std::string> used;
    for (std::size_t i : grid.records) {
      const std::string& p = review_.records[i].plantilla;
      if (std::find(used.begin(), used.end(), p) == used.end()) used.push_back(p);
    }
    for (const std::string& plantilla : templates_) {
      if (std::find(used.begin(), used.end(), plantilla) == used.end()) continue;
      std::vector<std::string> orders;
      for (const auto& entry : orders_.at(plantilla)) orders.push_back(entry.first);
      // The map holds orders in string order, so "10" comes before "2". This sort puts numbers by
      // value instead: 1, 2, 10.
      std::sort(orders.begin(), orders.end(), sessionOrderBefore);
      for (auto& orden : orders) grid.rows.push_back({plantilla, std::move(orden)});
    }
    // The grid's position in grids_. This is only valid because placeRecords runs on grids_'s own
    // elements after every kind has been built, so the vector no longer moves.
    const std::size_t index = static_cast<std::size_t>(&grid - grids_.data());
    for (std::size_t i : grid.records) {
      const SessionRecord& r = review_.records[i];
      const RowKey key{r.plantilla, sessionOrderKey(r.orden)};
      const std::size_t row =
          static_cast<std::size_t>(std::find(grid.rows.begin(), grid.rows.end(), key) - grid.rows.begin());
      cells_[grid.kind][i] = {index, row, column(r)};
    }
  }

  // For example, row 3 and column 1 of the second room grid give "aula-2-3-1". Both row and column
  // count from 1.
  std::string cellId(const Cell& cell) const {
    return grids_[cell.grid].id + "-" + std::to_string(cell.row + 1) + "-" +
           std::to_string(cell.column + 1);
  }

  // Each finding points at the cell of its first record: in the teacher's
  // grid for a teacher in two places and for an occupation, in the room's
  // for a room with two teachers, else in the group's.
  void aimFindings() {
    flags_.resize(review_.records.size());
    for (const Finding& f : review_.findings) {
      const std::size_t first = f.records.front();
      const std::string_view kind = f.kind;
      // A finding about a teacher in two places points into the teacher's grid, and one about a
      // room with two teachers points into the room's grid. Otherwise an occupation points into
      // the teacher's grid and a class into the group's.
      const GridKind where = kind == itaca_kind::DocenteEnDosSitios ? Docentes
                             : kind == itaca_kind::AulaConDosDocentes ? Aulas
                             : review_.records[first].occupation ? Docentes
                                                                 : Grupos;
      const std::string id = cellId(cells_[where][first]);
      // targets_ makes grid() put this id on the cell. links_ is kept in findings order, so
      // warnings() can pair finding i with links_[i].
      targets_.insert(id);
      links_.push_back(id);
      for (std::size_t r : f.records) {
        std::string& flag = flags_[r];
        const std::string heading = kindHeading(f.kind);
        // Each record gathers the distinct headings of its findings, joined by "; ". A heading
        // already present is not added again.
        if (flag.find(heading) == std::string::npos) flag += (flag.empty() ? "" : "; ") + heading;
      }
    }
  }

  void header(std::string& out) const {
    out += "<header>\n<h1>";
    appendEscaped(out, "Horario de " + centreName());
    out += "</h1>\n<p class=\"centro\">";
    std::string line = "Centro " + review_.codigo;
    if (!review_.curso.empty()) line += " · curso " + review_.curso;
    // The template is named only when the records use exactly one. With several, each grid row
    // names its template instead.
    if (recordTemplates_.size() == 1) line += " · plantilla " + recordTemplates_.front();
    if (!review_.fechaExportacion.empty()) line += " · exportado el " + review_.fechaExportacion;
    const std::size_t classes = review_.classCount();
    line += " · " + std::to_string(classes) + " sesiones de clase y " +
            std::to_string(review_.records.size() - classes) + " de ocupaciones";
    appendEscaped(out, line);
    out += "</p>\n</header>\n";
  }

  void warnings(std::string& out) const {
    const bool none = review_.findings.empty();
    out += none ? "<section id=\"avisos\" class=\"avisos sin\">\n<h2>"
                : "<section id=\"avisos\" class=\"avisos\">\n<h2>";
    appendEscaped(out, kItacaCheckHeading);
    if (!none) out += " (" + std::to_string(review_.findings.size()) + ")";
    out += "</h2>\n";
    if (!reference_)
      out += "<p>Sin el documento de ITACA del que salieron los datos solo se buscan profesores y "
             "aulas en dos sitios a la vez; los nombres son los códigos.</p>\n";
    if (none) out += "<p>Sin avisos.</p>\n";
    const char* open = nullptr;
    for (std::size_t i = 0; i < review_.findings.size(); ++i) {
      const Finding& f = review_.findings[i];
      // A new heading and list open whenever a finding's kind differs from the previous finding's.
      // The count n covers all findings of that kind in the whole list.
      if (!open || std::string_view(open) != f.kind) {
        if (open) out += "</ol>\n";
        open = f.kind;
        const auto n = std::count_if(review_.findings.begin(), review_.findings.end(),
                                     [&](const Finding& g) { return std::string_view(g.kind) == f.kind; });
        out += "<h3>";
        appendEscaped(out, kindHeading(f.kind) + " (" + std::to_string(n) + ")");
        out += "</h3>\n<ol>\n";
      }
      out += "<li><a href=\"#" + links_[i] + "\">";
      appendEscaped(out, f.detail);
      out += "</a></li>\n";
    }
    if (open) out += "</ol>\n";
    out += "</section>\n";
  }

  void index(std::string& out) const {
    out += "<nav id=\"indice\" class=\"indice\">\n<h2>Índice</h2>\n";
    for (std::size_t k = 0; k < kGridKinds.size(); ++k) {
      // A kind with no grids gets no heading in the index.
      if (!kindCount_[k]) continue;
      out += "<h3>" + std::string(kGridKinds[k].plural) + " (" + std::to_string(kindCount_[k]) +
             ")</h3>\n<ul>\n";
      for (const Grid& grid : grids_) {
        if (grid.kind != static_cast<GridKind>(k)) continue;
        out += "<li><a href=\"#" + grid.id + "\">";
        appendEscaped(out, grid.title);
        out += "</a></li>\n";
      }
      out += "</ul>\n";
    }
    out += "</nav>\n";
  }

  // The lines of a record in a cell: what it is, then the two owners the
  // grid does not show.
  void entry(std::string& out, GridKind kind, std::size_t i) const {
    const SessionRecord& r = review_.records[i];
    out += "<div class=\"s";
    if (r.occupation) out += " ocupacion";
    if (!flags_[i].empty()) out += " aviso";
    // data-r is the record's index in review_.records. The title shows the headings of the
    // record's warnings as a tooltip.
    out += "\" data-r=\"" + std::to_string(i) + "\"";
    if (!flags_[i].empty()) {
      out += " title=\"";
      appendEscaped(out, flags_[i]);
      out += "\"";
    }
    out += "><b>";
    appendEscaped(out, r.occupation ? label(ItacaReference::Ocupacion, r.ocupacion)
                                    : label(ItacaReference::Contenido, r.contenido));
    out += "</b>";
    const auto line = [&](ItacaReference::Kind names, const std::string& code, const char* without) {
      out += "<br>";
      if (code.empty()) {
        out += "<span class=\"vacio\">";
        out += without;
        out += "</span>";
      } else {
        appendEscaped(out, label(names, code));
      }
    };
    // An occupation shows only its activity. A class adds the owners this grid does not already
    // show, with "sin …" in place of an empty code.
    if (!r.occupation) {
      if (kind != Grupos) line(ItacaReference::Grupo, r.grupo, "sin grupo");
      if (kind != Docentes) line(ItacaReference::Docente, r.docente, "sin profesor");
      if (kind != Aulas) line(ItacaReference::Aula, r.aula, "sin aula");
    }
    out += "</div>";
  }

  void grid(std::string& out, std::size_t g) const {
    const Grid& grid = grids_[g];
    const GridKindInfo& info = kGridKinds[grid.kind];
    out += "<section class=\"horario\" id=\"" + grid.id + "\" data-codigo=\"";
    appendEscaped(out, grid.code);
    out += "\">\n<h2>";
    if (!grid.code.empty()) {
      appendEscaped(out, std::string(info.title) + ": " + grid.title);
      // The code is shown after the title only when the reference gave a different name.
      if (grid.title != grid.code) {
        out += " <span class=\"codigo\">";
        appendEscaped(out, grid.code);
        out += "</span>";
      }
    } else {
      appendEscaped(out, grid.title);
    }
    out += " <span class=\"codigo\">(" + std::to_string(grid.records.size()) +
           (grid.records.size() == 1 ? " sesión" : " sesiones") + ")</span></h2>\n";

    out += "<table class=\"semana\">\n<thead><tr><th></th>";
    for (const std::string& letter : columns_) {
      out += "<th data-dia=\"" + letter + "\">";
      // The no-day column has no letter and is headed "Sin día".
      appendEscaped(out, letter.empty() ? "Sin día" : dayName(dayNumber(letter), days_));
      out += "</th>";
    }
    out += "</tr></thead>\n<tbody>\n";

    // The records of each cell, in the order they were written.
    std::vector<std::vector<std::size_t>> at(grid.rows.size() * columns_.size());
    for (std::size_t i : grid.records) {
      const Cell& cell = cells_[grid.kind][i];
      at[cell.row * columns_.size() + cell.column].push_back(i);
    }
    const bool manyTemplates = recordTemplates_.size() > 1;
    for (std::size_t row = 0; row < grid.rows.size(); ++row) {
      const RowKey& key = grid.rows[row];
      // Both lookups succeed because each row was built from orders_.
      const Hours& hours = orders_.at(key.plantilla).at(key.orden);
      out += "<tr><th data-plantilla=\"";
      appendEscaped(out, key.plantilla);
      out += "\" data-orden=\"";
      appendEscaped(out, key.orden);
      out += "\">";
      if (manyTemplates) {
        appendEscaped(out, "Plantilla " + key.plantilla);
        out += "<br>";
      }
      out += "<b>";
      appendEscaped(out, key.orden);
      out += "</b> <span class=\"horas\">";
      appendEscaped(out, hours.desde + "–" + hours.hasta);
      out += "</span></th>";
      for (std::size_t c = 0; c < columns_.size(); ++c) {
        const Cell cell{g, row, c};
        const std::string id = cellId(cell);
        // What the template has in this cell: nothing (hatched), or hours
        // other than the row's, which the cell then shows.
        bool lacking = false;
        std::string ownHours;
        // The check is only possible with a reference that knows the template, and only in a real
        // day column.
        if (reference_ && reference_->hasTemplate(key.plantilla) && !columns_[c].empty()) {
          const auto sessions = reference_->sessions(key.plantilla, columns_[c], key.orden);
          lacking = sessions.empty();
          // Only the template's first session in this cell is compared with the row's hours. For
          // example, a row of 08:00–08:55 with a Friday session of 08:00–08:50 shows 08:00–08:50
          // in the Friday cell.
          if (!lacking && Hours{sessions.front()->desde, sessions.front()->hasta} != hours)
            ownHours = sessions.front()->desde + "–" + sessions.front()->hasta;
        }
        out += "<td";
        // Only cells a warning points at get an id, so each link from the warnings list has
        // exactly one anchor.
        if (targets_.count(id)) out += " id=\"" + id + "\"";
        if (lacking) out += " class=\"sin-sesion\"";
        out += ">";
        if (!ownHours.empty()) {
          out += "<span class=\"horas\">";
          appendEscaped(out, ownHours);
          out += "</span>";
        }
        for (std::size_t i : at[row * columns_.size() + c]) entry(out, grid.kind, i);
        out += "</td>";
      }
      out += "</tr>\n";
    }
    out += "</tbody>\n</table>\n<p class=\"volver\"><a href=\"#indice\">Índice</a> · "
           "<a href=\"#avisos\">Avisos</a></p>\n</section>\n";
  }

  // Marks a day with no column in columnOfDay_.
  static constexpr std::size_t kNone = static_cast<std::size_t>(-1);

  const TimetableReview& review_;
  const ItacaReference* reference_;
  const Language days_;
  std::vector<std::string> templates_;
  std::vector<std::string> recordTemplates_;  // the templates the records name
  // For each template, the session order key mapped to the hours its grid rows show.
  std::unordered_map<std::string, std::map<std::string, Hours>> orders_;
  std::vector<std::string> columns_;  // day letters; "" for records without a day
  std::array<std::size_t, 8> columnOfDay_{};
  std::vector<Grid> grids_;
  std::array<std::size_t, 3> kindCount_{};
  std::array<std::vector<Cell>, 3> cells_;  // per grid kind, per record
  std::unordered_set<std::string> targets_;  // the cells the warnings point at
  std::vector<std::string> links_;  // per finding, the cell it points at
  std::vector<std::string> flags_;  // per record, the headings of its warnings
};

}  // namespace

// A fresh Preview is built for each call; all layout happens in its constructor.
std::string previewHtml(const TimetableReview& review, Language days) {
  return Preview(review, days).html();
}

void writePreview(const std::filesystem::path& file, const TimetableReview& review,
                  Language days) {
  replaceFileAtomically(file, previewHtml(review, days));
}

std::filesystem::path writePreviewToTemporaryFolder(const TimetableReview& review,
                                                    Language days,
                                                    const std::filesystem::path& exported) {
  std::error_code ec;
  // The error_code overload reports failure without throwing, so the failure is turned here into
  // an Error that names the folder problem and its reason.
  const std::filesystem::path folder = std::filesystem::temp_directory_path(ec);
  if (ec)
    throw Error("No se encuentra la carpeta temporal del sistema para escribir la vista del horario: " +
                fileErrorReason(ec) + ".");
  // For example, an export "centro.xml" gives "centro.html" in the temporary folder. The same
  // export name always gives the same path.
  std::filesystem::path file = folder / exported.stem();
  file += ".html";
  writePreview(file, review, days);
  return file;
}

}  // namespace tvi
