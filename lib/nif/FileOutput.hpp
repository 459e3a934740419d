#pragma once

#include <string>
#include <vector>

// A file's bytes in pieces, written one after the other.
using FilePieces = std::vector<std::string>;

// Writes the pieces to path so that a failed or killed save never leaves a partial
// output. Links are followed and stay links (a dangling one gets its target
// created); a regular file is replaced whole, keeping its mode; a device or
// FIFO is written in place; a directory is refused. True when every byte
// reached the output.
bool WriteFileReplacing(const std::string& path, const FilePieces& pieces);
