/*
 * Reads in binary mode, so that line ends keep their exact bytes.
 */
#include "tests/support/paths.h"

#include <fstream>
#include <sstream>

std::string testkit::readFile(const std::string &path) {
  std::ifstream in(path, std::ios::binary);
  std::ostringstream text;
  text << in.rdbuf();
  return text.str();
}
