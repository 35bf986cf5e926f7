#pragma once

#include <zip.h>

#include <string>

// A zip archive held in memory with one member, deflated or stored as it is; empty when libzip
// fails.
inline std::string Zip(const std::string& member, const std::string& content, bool stored = false) {
    zip_error_t error;
    zip_error_init(&error);
    zip_source_t* source = zip_source_buffer_create(nullptr, 0, 0, &error);
    zip_t* archive = source ? zip_open_from_source(source, ZIP_TRUNCATE, &error) : nullptr;
    zip_error_fini(&error);
    if (!archive)
        return std::string();
    zip_source_keep(source);
    zip_source_t* file = zip_source_buffer(archive, content.data(), content.size(), 0);
    const zip_int64_t index = file ? zip_file_add(archive, member.c_str(), file, ZIP_FL_OVERWRITE) : -1;
    if (index < 0 ||
        zip_set_file_compression(archive, static_cast<zip_uint64_t>(index),
                                 stored ? ZIP_CM_STORE : ZIP_CM_DEFLATE, 0) != 0 ||
        zip_close(archive) != 0) {
        zip_source_free(source);
        return std::string();
    }
    std::string bytes;
    if (zip_source_open(source) == 0) {
        char chunk[4096];
        zip_int64_t n;
        while ((n = zip_source_read(source, chunk, sizeof chunk)) > 0)
            bytes.append(chunk, static_cast<size_t>(n));
        zip_source_close(source);
    }
    zip_source_free(source);
    return bytes;
}
