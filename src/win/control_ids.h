#pragma once
// The identifiers of the windows' controls: the program places its controls
// by them, and a program driving the windows from outside (Velmaran's
// stand-in in the tests) finds them by them.

namespace tvi::win {

namespace mainform_id {
inline constexpr int Label3 = 101;
inline constexpr int Label9 = 102;
inline constexpr int ComboBoxValCast = 103;
inline constexpr int BExportar = 104;
inline constexpr int Label4 = 105;
inline constexpr int BImportar = 106;
inline constexpr int Label1 = 107;
inline constexpr int BClose = 108;
inline constexpr int Button1 = 109;
// "Copias de las tablas anteriores…" in the window's menu: the system
// keeps the low four bits of a menu command for itself.
inline constexpr int KeptSetsCommand = 0x0110;
}  // namespace mainform_id

namespace chooser_id {
inline constexpr int Label9 = 201;
inline constexpr int ComboBoxValCast = 202;
inline constexpr int LabelPlantillas = 203;
inline constexpr int Label1 = 204;
inline constexpr int ComboBoxPlantilla = 205;
inline constexpr int ListBox1 = 206;
inline constexpr int Label3 = 207;
inline constexpr int LabelNombre = 208;
inline constexpr int Label2 = 209;
inline constexpr int LabelTurno = 210;
inline constexpr int BitBtnContinuar = 211;
}  // namespace chooser_id

// The boxes: the text, the buttons by their answer.
namespace box_id {
inline constexpr int Text = 100;
inline constexpr int Icon = 101;
inline constexpr int Details = 102;
inline constexpr int Aceptar = 1;  // IDOK
inline constexpr int Si = 6;       // IDYES
inline constexpr int No = 7;       // IDNO
// The details of a finished run.
inline constexpr int ReportText = 110;
inline constexpr int Guardar = 111;
inline constexpr int Cerrar = 112;
inline constexpr int VolverTablas = 113;
}  // namespace box_id

// The dialog "Copias de las tablas anteriores".
namespace kept_sets_id {
inline constexpr int Heading = 301;
inline constexpr int List = 302;
inline constexpr int Restaurar = 303;
inline constexpr int Cerrar = 304;
}  // namespace kept_sets_id

}  // namespace tvi::win
