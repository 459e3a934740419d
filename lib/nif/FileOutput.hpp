#pragma once

#include <string>

// Writes bytes to path so that a failed or interrupted save never leaves a
// partial output. True when every byte reached the output.
bool WriteFileReplacing(const std::string& path, const std::string& bytes);
