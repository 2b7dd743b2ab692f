/*
 * Runs the command line on UTF-8 arguments and console streams and returns its exit status.
 */
#include "cli/cli.h"
#include "common/console.h"

int main(int argc, char** argv) {
  return tvi::cli::run(tvi::utf8Arguments(argc, argv), tvi::consoleOut(), tvi::consoleErr());
}
