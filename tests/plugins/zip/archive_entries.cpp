/*
 * Opens the archive read-only with libzip's consistency check, then copies each entry into a
 * name-to-bytes map. An entry is kept only if it can be stat'ed, opened and read to exactly its
 * stated size; any other entry is skipped. An archive that cannot be opened gives an empty map.
 */
#include "tests/plugins/zip/archive_entries.h"

#include <zip.h>

std::map<std::string, std::string> archive_entries(const std::filesystem::path& archive) {
    std::map<std::string, std::string> entries;
    int error = 0;
    zip_t* zip = zip_open(archive.c_str(), ZIP_RDONLY | ZIP_CHECKCONS, &error);
    if (zip == nullptr)
        return entries;
    for (zip_int64_t i = 0; i < zip_get_num_entries(zip, 0); ++i) {
        zip_stat_t info;
        if (zip_stat_index(zip, static_cast<zip_uint64_t>(i), 0, &info) != 0)
            continue;
        std::string bytes(info.size, '\0');
        zip_file_t* file = zip_fopen_index(zip, static_cast<zip_uint64_t>(i), 0);
        if (file == nullptr)
            continue;
        if (zip_fread(file, bytes.data(), info.size) == static_cast<zip_int64_t>(info.size))
            entries[info.name] = bytes;
        zip_fclose(file);
    }
    zip_close(zip);
    return entries;
}
