// tvi-hold-table FOLDER NAME exclusive|shared
//
// Another program holding a table, for the tests: opens it as the table
// service does and keeps it open until its standard input ends. Writes "y"
// once the table is open, "n" when it could not be opened.

#include <cstdio>
#include <string>
#include <vector>

#include "common/console.h"
#include "common/path_text.h"
#include "tables/table.h"

int main(int argc, char** argv) {
  const std::vector<std::string> args = tvi::utf8Arguments(argc, argv);
  if (args.size() != 3) return 2;
  tvi::Table table(tvi::utf8Path(args[0]), args[1], args[2] == "exclusive");
  char answer = 'y';
  try {
    table.open();
  } catch (...) {
    answer = 'n';
  }
  std::fwrite(&answer, 1, 1, stdout);
  std::fflush(stdout);
  while (std::fgetc(stdin) != EOF) {
  }
  return answer == 'y' ? 0 : 1;
}
