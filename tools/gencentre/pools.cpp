/*
 * Defines the fixed pools declared in the header: people's names, streets, towns, four subject
 * lists and the vocational cycle codes. Each subject entry pairs a Valencian name with a Castilian
 * one and flags whether the subject needs a special room. The lists are built once at static
 * initialisation and never change. Any draw by index depends on their order and length, so
 * reordering, adding or removing an entry changes the centre a given seed produces.
 */
#include "gencentre/pools.h"

namespace tvi::gen {

// Several surnames begin with an accented capital (Álvarez, Úbeda, Íñiguez, Òdena). Any sorting,
// initials or case handling on the output therefore meets non-ASCII first letters.
const std::vector<std::string> kSurnames = {
    "García", "Martínez", "López", "Sánchez", "Pérez", "Ferrer", "Soler", "Martí", "Vidal", "Navarro",
    "Ibáñez", "Peña", "Llorens", "Castelló", "Ortí", "Pons", "Mas", "Llopis", "Roig", "Bosch",
    "Esteve", "Cervera", "Sanchis", "Peñalver", "Climent", "Boix", "Miralles", "Puig", "Alcàntara",
    "Camarasa", "Fuster", "Sempere", "Ribes", "Doménech", "Albiñana", "Cháfer", "Vañó", "Montó",
    "Company", "Rovira", "Rodríguez", "Fernández", "Muñoz", "Jiménez", "Ruiz", "Hernández", "Moreno",
    "Álvarez", "Romero", "Torres", "Ramírez", "Ortega", "Úbeda", "Íñiguez", "Òdena", "Bataller",
    "Tormo", "Monzó", "Calatayud", "Andrés", "Blasco", "Chulià", "Domingo", "Escrivà", "Faus"};
// Some given names are two words with a space, so a full name cannot be split on spaces with one
// token per given name.
const std::vector<std::string> kGivenNames = {
    "Núria", "Vicent", "Maria Dolors", "Jordi", "Àngela", "Josep Lluís", "Neus", "Carles", "Amparo",
    "Miquel", "Rosa", "Pau", "Laia", "Marta", "Manuel", "María", "Mercè", "Joan", "Pere", "Empar",
    "Consol", "Ximo", "Òscar", "Èric", "Ángel", "Inmaculada", "Francesc", "Sergi", "Raquel", "Elena",
    "Andreu", "Teresa", "Alícia", "Ferran", "Rafael", "Iñaki", "Ramon", "Lorena", "Isabel", "Xavier",
    "Begoña", "Ester", "Josefa", "Llúcia", "Agustí", "Cristina", "Juan Carlos", "Ana Isabel"};
// Surnames and names that all give the initials G, G, M.
const std::array<const char*, 4> kClusterFirst = {"García", "Gómez", "Gil", "Gisbert"};
// García and Gómez appear in both cluster surname lists, in swapped places, so two people can
// share a surname pair in reverse order.
const std::array<const char*, 4> kClusterSecond = {"Gómez", "García", "Giner", "Guillem"};
const std::array<const char*, 5> kClusterNames = {"María", "Manuel", "Marta", "Mercè", "Miquel"};
// For the fixed-size arrays, the size is part of the type and must match the header's extern
// declaration. Adding an entry means changing both.
const std::array<const char*, 12> kStreets = {
    "C/ Major", "Av. del Port", "C/ de la Mar", "Pl. de l'Ajuntament", "C/ Sant Vicent",
    "Av. Blasco Ibáñez", "C/ Músic Penella", "C/ dels Tarongers", "Camí Vell", "C/ Alacant",
    "Passeig de la Ribera", "C/ Doctor Fleming"};
const std::array<const char*, 8> kTowns = {"València", "Gandia", "Alzira", "Xàtiva", "Sueca",
                                           "Ontinyent", "Torrent", "Burjassot"};

// In this list the special-room flag is set for the science, physical education, music, art and
// technology subjects. Música is spelt the same in both languages.
const std::vector<SubjectName> kEsoSubjects = {
    {"Llengua i Literatura Valenciana", "Lengua y Literatura Valenciana", false},
    {"Llengua Castellana i Literatura", "Lengua Castellana y Literatura", false},
    {"Matemàtiques", "Matemáticas", false},
    {"Anglés", "Inglés", false},
    {"Geografia i Història", "Geografía e Historia", false},
    {"Biologia i Geologia", "Biología y Geología", true},
    {"Física i Química", "Física y Química", true},
    {"Educació Física", "Educación Física", true},
    {"Música", "Música", true},
    {"Educació Plàstica, Visual i Audiovisual", "Educación Plástica, Visual y Audiovisual", true},
    {"Tecnologia i Digitalització", "Tecnología y Digitalización", true},
    {"Tutoria", "Tutoría", false},
    {"Valors Ètics", "Valores Éticos", false},
    {"Religió", "Religión", false},
    {"Francés", "Francés", false},
    {"Cultura Clàssica", "Cultura Clásica", false},
};
// Shares some names with the secondary list, such as Matemàtiques, Anglés and Tutoria, so a
// subject name alone does not tell which course kind a subject came from.
const std::vector<SubjectName> kBatSubjects = {
    {"Filosofia", "Filosofía", false},
    {"Història d'Espanya", "Historia de España", false},
    {"Matemàtiques", "Matemáticas", false},
    {"Anglés", "Inglés", false},
    {"Llengua Castellana i Literatura", "Lengua Castellana y Literatura", false},
    {"Llengua i Literatura Valenciana", "Lengua y Literatura Valenciana", false},
    {"Física", "Física", true},
    {"Química", "Química", true},
    {"Biologia", "Biología", true},
    {"Dibuix Tècnic", "Dibujo Técnico", true},
    {"Economia de l'Empresa", "Economía de la Empresa", false},
    {"Llatí", "Latín", false},
    {"Educació Física", "Educación Física", true},
    {"Tutoria", "Tutoría", false},
};
// Here the special-room flag marks only the four computing modules. Tutoria appears in this list,
// as it does in the two secondary lists.
const std::vector<SubjectName> kFpModules = {
    {"Formació i Orientació Laboral", "Formación y Orientación Laboral", false},
    {"Empresa i Iniciativa Emprenedora", "Empresa e Iniciativa Emprendedora", false},
    {"Anglés Tècnic", "Inglés Técnico", false},
    {"Sistemes Informàtics", "Sistemas Informáticos", true},
    {"Bases de Dades", "Bases de Datos", true},
    {"Programació", "Programación", true},
    {"Xarxes Locals", "Redes Locales", true},
    {"Comunicació i Atenció al Client", "Comunicación y Atención al Cliente", false},
    {"Tutoria", "Tutoría", false},
};
// The Valencian language subject here is named differently from the one in the secondary lists,
// and the list has no Tutoria entry.
const std::vector<SubjectName> kPrimarySubjects = {
    {"Llengua Valenciana i Literatura", "Lengua Valenciana y Literatura", false},
    {"Llengua Castellana i Literatura", "Lengua Castellana y Literatura", false},
    {"Matemàtiques", "Matemáticas", false},
    {"Anglés", "Inglés", false},
    {"Ciències de la Naturalesa", "Ciencias de la Naturaleza", false},
    {"Ciències Socials", "Ciencias Sociales", false},
    {"Educació Física", "Educación Física", true},
    {"Educació Artística", "Educación Artística", true},
    {"Religió", "Religión", false},
};

// All 17 codes are distinct three-letter abbreviations.
const std::array<const char*, 17> kCycles = {"SMR", "DAM", "DAW", "ASI", "GAD", "AFI", "COM", "MKT", "EIE",
                                             "AUT", "ELE", "MEC", "CAR", "EST", "TSA", "FAR", "LCL"};

}  // namespace tvi::gen
