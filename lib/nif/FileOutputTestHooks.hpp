#pragma once

// Seams through which FileOutput's tests take paths that the system they run
// on would not take on its own. Nothing else sets them.
namespace file_output_hooks {

// False: saves go through a named temporary, as where unnamed files are missing.
extern bool unnamedTemporaries;
// Syncs the output's directory once the output is in place.
extern int (*syncDirectory)(int fd);

} // namespace file_output_hooks
