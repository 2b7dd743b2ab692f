/*
 * Supplies the export tests with a scripted user and with table and output I/O.
 * ScriptedUi::showChooser walks the chooser model through activation, an optional typed code, an
 * optional Continuar press and closing, in that order. writeTable and writeSoluc build tables on
 * disk through the table engine from text rows; writeSoluc can use another file name, another HORA
 * type or drop one field. readOutput reads back the attributes of the two record paths of an
 * output document, and value and folderListing query the results.
 */
#include "export/export_fixture.h"

#include <algorithm>
#include <stdexcept>

#include <pugixml.hpp>

#include "itaca/document.h"
#include "template/chooser.h"

namespace tvitest {

// Always activates and closes the chooser. On CloseBox only the close is called after activation,
// so whatever the model holds at closing decides the template.
void ScriptedUi::showChooser(tvi::ChooserModel& chooser) {
  ++choosersShown;
  try {
    chooser.FormActivate();
  } catch (const tvi::Error& e) {
    // Catching the error here lets the scripted steps below still run after a failed activation.
    chooserError = e.what();  // the dialog shows it and stays open
  }
  if (typedCode) {
    chooser.codeText = *typedCode;
    // After setting the text, the change handler is called explicitly, as the combo's own event
    // would call it.
    chooser.ComboBoxPlantillaChange();
  }
  if (chooserEnd == ChooserEnd::Continuar) chooser.BitBtnContinuarClick();
  chooser.FormClose();
}

namespace {

// Empty text becomes 0 or 0.0 for numeric fields, and std::stoi or std::stod throw on other
// non-numeric text. A logical field is true only for exactly "T". Any other type stores the text
// unchanged.
void setValue(tvi::Table& table, const tvi::FieldDef& field, const std::string& v) {
  switch (field.type) {
    case tvi::FieldType::Integer:
      table.setInteger(field.name, v.empty() ? 0 : std::stoi(v));
      break;
    case tvi::FieldType::Float:
      table.setFloat(field.name, v.empty() ? 0.0 : std::stod(v));
      break;
    case tvi::FieldType::Logical:
      table.setBool(field.name, v == "T");
      break;
    default:
      table.setString(field.name, v);
  }
}

}  // namespace

// Each row is appended, filled field by field by exact name, then posted. Fields a row does not
// name keep whatever append leaves. A name the table lacks throws std::runtime_error.
void writeTable(const std::filesystem::path& folder, tvi::TableId id, const std::vector<Row>& rows) {
  tvi::recreateTable(folder, id);
  auto table = tvi::bindTable(folder, id, false);
  table->open();
  for (const Row& row : rows) {
    table->append();
    for (const auto& [fieldName, v] : row) {
      const std::string& name = fieldName;  // clang before 16 cannot capture a structured binding
      const auto& fields = table->fields();
      const auto field = std::find_if(fields.begin(), fields.end(),
                                      [&](const tvi::FieldDef& f) { return f.name == name; });
      if (field == fields.end()) throw std::runtime_error("no field " + name);
      setValue(*table, *field, v);
    }
    table->post();
  }
  table->close();
}

// The fields are laid out in a fixed order. `omit` drops a field from both the definition and the
// values, which lets tests build SOLUC files that lack a field.
void writeSoluc(const std::filesystem::path& folder, const std::vector<Soluc>& rows,
                tvi::FieldType horaType, const std::string& fileName, const std::string& omit) {
  std::error_code ec;
  // The file found for SOLUC is removed first, so that writing under another `fileName`, such as
  // "soluc", leaves only that file. The error_code overload keeps a missing file from throwing.
  std::filesystem::remove(tvi::tableFile(folder, tvi::TableId::SOLUC), ec);
  tvi::Table table(folder, fileName, true);
  const std::vector<tvi::FieldDef> fields = {
      {"ASIG", tvi::FieldType::Character, 4},     {"TAREA", tvi::FieldType::Character, 4},
      {"DIA", tvi::FieldType::Integer, 4},        {"HORA", horaType, 8},
      {"CODGRUPO", tvi::FieldType::Character, 4}, {"PROF", tvi::FieldType::Character, 4},
      {"AULA", tvi::FieldType::Character, 4}};
  table.clearFields();
  for (const auto& f : fields) {
    if (f.name != omit) table.addField(f);
  }
  table.create();
  table.open();
  for (const Soluc& row : rows) {
    table.append();
    const Row values = {{"ASIG", row.asig},         {"TAREA", row.tarea},
                        {"CODGRUPO", row.codgrupo}, {"PROF", row.prof},
                        {"AULA", row.aula}};
    for (const auto& [name, v] : values) {
      if (name != omit) table.setString(name, v);
    }
    if (omit != "DIA") table.setInteger("DIA", row.dia);
    if (omit != "HORA") {
      // static_cast truncates toward zero, so a HORA of 2.9 would be stored as 2.
      if (horaType == tvi::FieldType::Integer)
        table.setInteger("HORA", static_cast<int>(row.hora));
      else
        table.setFloat("HORA", row.hora);
    }
    table.post();
  }
  table.close();
}

// Records come in document order, and each record's attributes come in the order written, so
// comparisons also check attribute order.
OutputRecords readOutput(const std::filesystem::path& file) {
  const tvi::Document doc = tvi::Document::load(file);
  OutputRecords out;
  auto collect = [&doc](const char* path, std::vector<Attrs>& into) {
    for (const pugi::xml_node& node : doc.select(path)) {
      Attrs attrs;
      for (const pugi::xml_attribute& a : node.attributes()) attrs.emplace_back(a.name(), a.value());
      into.push_back(std::move(attrs));
    }
  };
  collect("/centro/horarios_grupo/horario_grupo", out.grupo);
  collect("/centro/horarios_ocupaciones/horario_ocupacion", out.ocupacion);
  return out;
}

// Returns the first attribute with that name. A missing attribute and an empty one both give "".
std::string value(const Attrs& attrs, const std::string& name) {
  for (const auto& [n, v] : attrs) {
    if (n == name) return v;
  }
  return {};
}

// Sorting is by byte value, so a name starting with an upper-case letter sorts before one starting
// lower-case.
std::vector<std::string> folderListing(const std::filesystem::path& folder) {
  std::vector<std::string> names;
  for (const auto& entry : std::filesystem::directory_iterator(folder))
    names.push_back(entry.path().filename().string());
  std::sort(names.begin(), names.end());
  return names;
}

}  // namespace tvitest
