#pragma once
// Structure string files: the first word of the file is a structure string
// such as "[a][b|a][c|a:b]"; the rest of the file is not read.

#include <string>

namespace tarnwick {

class Network;

// Loads the file's structure string into the network (no name prefix).
// A file that cannot be read is fatal "Cannot read network file: <file>!".
void readStructureStringFile(const std::string& fileName, Network& network);

}  // namespace tarnwick
