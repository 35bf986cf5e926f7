#include "ZipLibrary.h"

#include "GCBase/GCException.h"
#include "QoUtilsLib/SharedLibrary.h"
#include "engine/Errors.h"

namespace GenApi {
namespace Impl {

namespace {
using QoUtilsLib::SharedLibrary;

ZipFunctions functions;
SharedLibrary library("libzip.so.4",
                      {SharedLibrary::Bind("zip_error_init", functions.error_init),
                       SharedLibrary::Bind("zip_error_fini", functions.error_fini),
                       SharedLibrary::Bind("zip_error_strerror", functions.error_strerror),
                       SharedLibrary::Bind("zip_source_buffer_create", functions.source_buffer_create),
                       SharedLibrary::Bind("zip_source_free", functions.source_free),
                       SharedLibrary::Bind("zip_open_from_source", functions.open_from_source),
                       SharedLibrary::Bind("zip_discard", functions.discard),
                       SharedLibrary::Bind("zip_get_num_entries", functions.get_num_entries),
                       SharedLibrary::Bind("zip_get_name", functions.get_name),
                       SharedLibrary::Bind("zip_stat_init", functions.stat_init),
                       SharedLibrary::Bind("zip_stat_index", functions.stat_index),
                       SharedLibrary::Bind("zip_fopen_index", functions.fopen_index),
                       SharedLibrary::Bind("zip_fread", functions.fread),
                       SharedLibrary::Bind("zip_fclose", functions.fclose),
                       SharedLibrary::Bind("zip_strerror", functions.strerror)});
}  // namespace

const ZipFunctions& Zip() {
    if (!library.Load())
        Throw<GenICam::RuntimeException>(
            "Zipped descriptions need libzip (libzip.so.4, Debian package libzip4): " + library.Error());
    return functions;
}

}  // namespace Impl
}  // namespace GenApi
