#pragma once

// Folders of the running program and of loaded libraries.

#include <string>

// The folder, with its trailing "/", of the library behind a handle that dlopen returned, or
// of the running program for a null handle. The real path is used, so a program started
// through a symbolic link reports the folder it actually lives in. Throws std::system_error
// when the path cannot be read.
std::string get_module_dir(void* module);

// The file, by its real path, of the library behind a dlopen handle, or of the running program
// for a null handle. Throws std::system_error when the path cannot be read.
std::string get_module_path(void* module);

// get_module_dir of the running program: the folder of its plug-ins and read-only files.
std::string get_app_dir();
