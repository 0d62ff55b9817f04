#pragma once

// Creating the folders of a path ("/" between folders).

#include <string>
#include <vector>

// The folder prefixes that make_path_dirs tries, outermost first, each ending with "/": one
// per "/" of the path (with a "/" added when it does not end with one), except the root of
// an absolute path.
std::vector<std::string> path_dir_prefixes(const std::string& path);

// Creates every folder of `path` that does not exist yet, from the outermost in. A folder
// that cannot be made is passed over: the caller finds out when it uses the path.
void make_path_dirs(const char* path);
