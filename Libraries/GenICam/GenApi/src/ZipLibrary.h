#pragma once

#include <zip.h>

namespace GenApi {
namespace Impl {

// The functions of libzip that unzipping a description uses. The library is loaded (libzip.so.4)
// when the first zipped description is read, not at the start of every process: with it come
// libcrypto and the compression libraries, which a program that reads plain descriptions or none
// does not need.
struct ZipFunctions {
    decltype(&::zip_error_init) error_init;
    decltype(&::zip_error_fini) error_fini;
    decltype(&::zip_error_strerror) error_strerror;
    decltype(&::zip_source_buffer_create) source_buffer_create;
    decltype(&::zip_source_free) source_free;
    decltype(&::zip_open_from_source) open_from_source;
    decltype(&::zip_discard) discard;
    decltype(&::zip_get_num_entries) get_num_entries;
    decltype(&::zip_get_name) get_name;
    decltype(&::zip_stat_init) stat_init;
    decltype(&::zip_stat_index) stat_index;
    decltype(&::zip_fopen_index) fopen_index;
    decltype(&::zip_fread) fread;
    decltype(&::zip_fclose) fclose;
    decltype(&::zip_strerror) strerror;
};

// libzip's functions, loaded the first time; raises a RuntimeException saying what is missing
// when the library cannot be loaded.
const ZipFunctions& Zip();

}  // namespace Impl
}  // namespace GenApi
