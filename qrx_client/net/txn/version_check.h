#pragma once

// Whether the download server offers a newer version of the client than the running one.

#include <string>

// Fetches the version file (VERSION_FILE_PATH on the download server of get_server_defaults)
// and answers true exactly when the running program's version is older than the fetched
// text. Every failure (no own version, no network, no file) means no newer version.
bool has_newer_version();

// The same against `own_version` in place of the running program's version; an empty text
// (a version that could not be read) gives false without fetching.
bool has_newer_version(const std::string& own_version);
