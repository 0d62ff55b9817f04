#pragma once

// A name part that no other call gives: 128 random bits written as a GUID,
// "{XXXXXXXX_XXXX_XXXX_XXXX_XXXXXXXXXXXX}" in upper-case hexadecimal (the first three groups
// as numbers, then eight single bytes).

// The new name, in a buffer of the calling thread that its next call overwrites. Throws
// std::system_error when the system gives no random bytes.
const char* make_guid_name();
