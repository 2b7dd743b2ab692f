#pragma once
// The timetable preview: the week of every group, teacher and room as a
// grid a coordinator reads and prints before uploading the export to ITACA.
//
// One self-contained HTML file (its style inside, no script, nothing
// fetched), printable one grid per page: the warnings of the check at the
// top, each linked to the cell it concerns, an index, then a grid of days
// by the templates' sessions with their hours for every group, every
// teacher (classes and occupations) and every room. Classes without a
// teacher or a room have a grid of their own, so that every record is in
// exactly one cell of each grid kind it belongs to. Names come from the
// review's reference in the run's language, codes stand where there is
// none; a session the template lacks on a day is hatched.

#include <filesystem>
#include <string>

#include "app/language.h"
#include "export/itaca_check.h"

namespace tvi {

// The HTML text; day names in `days`, as the slot table writes them (the
// run's languageFor(LanguageUse::DayNames, ...)).
std::string previewHtml(const TimetableReview& review, Language days);

// Writes it to `file`, atomically. Throws Error naming the file.
void writePreview(const std::filesystem::path& file, const TimetableReview& review,
                  Language days);

// Writes it into the system's temporary folder, named after the exported
// file ("ResultadoVelmarcentro.html"), replacing an earlier one, and
// returns its path: what the window opens in the default browser.
std::filesystem::path writePreviewToTemporaryFolder(const TimetableReview& review,
                                                    Language days,
                                                    const std::filesystem::path& exported);

}  // namespace tvi
