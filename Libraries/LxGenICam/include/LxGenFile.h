#pragma once

#include <cstdint>

#include "LxExport.h"
#include "LxResult.h"
#include "LxString.h"
#include "LxStringList.h"

class LxGenParameterArray;

namespace LxGenICamLib {
class GenFile;
}

// How LxGenFile::Open opens a device file.
enum LxGenOpenMode { LxGenOpenModeWrite = 0, LxGenOpenModeRead = 1 };

// One file stored on a device at a time, reached through the device's standard file access
// features: opened for reading or for writing, read and written in blocks at a running position
// (each Open starts at 0), or copied whole into a local file and from one. Change reports of the
// file access parameters are held back during transfers. The array given to Open must outlive the
// open file; the destructor closes a file left open. One thread at a time, and one user of a
// device's file access features at a time.
class LX_EXPORT LxGenFile {
public:
    LxGenFile();
    virtual ~LxGenFile();
    LxGenFile(const LxGenFile&) = delete;
    LxGenFile& operator=(const LxGenFile&) = delete;

    // INVALID_PARAMETER for another mode or a null array; STATE_ERROR while a file is open;
    // NOT_SUPPORTED without file access; NOT_FOUND when the name is not one of the device's
    // files; GENERIC_ERROR when the device refuses.
    LxResult Open(LxGenParameterArray* array, const LxString& name, LxGenOpenMode mode);
    // GENERIC_ERROR when the device refuses to close; the file then stays open.
    LxResult Close();
    // Up to length bytes at the position, which moves on by count. A count below the length is
    // no error: the end of the file, or a device that took or gave less (GetStatus tells). A
    // device that claims more than it was asked is a fault (GENERIC_ERROR).
    LxResult Read(void* buffer, int64_t length, int64_t& count);
    LxResult Write(const void* buffer, int64_t length, int64_t& count);
    // Copies the rest of the device file into the local file, which the copy replaces only once
    // it is complete: a copy that fails leaves the local file as it was (a FIFO or a device given
    // as the local file is written through). The copy ends at the device's FileSize when it tells
    // one, else at the first read that gives nothing; a device that ends the file before its
    // size, claims more bytes than were asked, or tells a size its offsets cannot reach fails the
    // copy (GENERIC_ERROR).
    LxResult ReadTo(const LxString& path);
    // Copies the local file into the device file at the position; WRITE_INCOMPLETE when the
    // device takes fewer bytes than it was given, GENERIC_ERROR when it claims to take more.
    LxResult WriteFrom(const LxString& path);
    // The symbol of the device's file operation status ("Success", ...); set only on OK.
    LxResult GetStatus(LxString& status);
    // Bytes copied by the last ReadTo or WriteFrom and bytes to copy; 50 of 100 while a device
    // without a file size is read. Always OK. The one call another thread may make while ReadTo or
    // WriteFrom runs, to show how far the copy is.
    LxResult GetProgress(int64_t& done, int64_t& total);
    // The description of the last failure of the node map.
    LxString GetLastErrorMessage() const;
    bool IsOpened() const;

    // The device's available files; an empty list without file access.
    static void GetFiles(LxGenParameterArray* array, LxStringList& files);
    static bool IsSupported(LxGenParameterArray* array);
    // Whether the file may be opened for reading / writing. Selects the file on the device.
    static bool IsReadable(LxGenParameterArray* array, const LxString& name);
    static bool IsWritable(LxGenParameterArray* array, const LxString& name);

private:
    LxGenICamLib::GenFile* m_internal;
};
