#pragma once

#include <cstdint>
#include <ios>

#include "LxExport.h"
#include "GenApi/INodeMap.h"

namespace GenApi {

struct ICommand;
struct IEnumeration;
struct IInteger;
struct IRegister;

// Device file access through the standard file access features of a node map:
// FileSelector, FileOperationSelector, FileOperationExecute, FileOpenMode, FileAccessOffset,
// FileAccessLength, FileAccessBuffer, FileOperationStatus, FileOperationResult (and FileSize,
// which the adapter does not need).
//
// Each operation selects the file (an entry of FileSelector) and the operation, sets its
// parameters, executes FileOperationExecute, waits until the command is done and checks that
// FileOperationStatus reads "Success". Transfers go in pieces of at most the length of
// FileAccessBuffer; FileOperationResult gives the bytes each piece moved.
//
// Answers of the device are results (false, a short count); exceptions of the nodes
// (GenericException) pass to the caller. One user at a time: the features are shared state of
// the device. The node map must outlive the adapter's use of it.
class LX_EXPORT FileProtocolAdapter {
public:
    // Bound to no node map.
    FileProtocolAdapter() = default;

    // Binds to the node map when it has every feature the protocol needs, with the right
    // interfaces; otherwise the adapter is left bound to nothing and the result is false.
    bool attach(INodeMap* nodeMap);

    // Opens the file for reading (std::ios::in, FileOpenMode "Read"), writing (std::ios::out,
    // "Write") or both ("ReadWrite"); other flags are ignored. False when not attached, when the
    // file or the open mode is not an available entry, or when the device does not report success.
    bool openFile(const char* fileName, std::ios_base::openmode mode);

    // False when not attached, the file is not an entry, or the device does not report success.
    bool closeFile(const char* fileName);

    // Reads up to length bytes from the offset in the file; the bytes read, 0 at the end of the
    // file. A failed operation ends the transfer: the result is what was read before it.
    std::streamsize read(char* buffer, int64_t offset, std::streamsize length, const char* fileName);

    // Writes length bytes at the offset in the file; the bytes the device took. A failed
    // operation, or a piece the device took only in part, ends the transfer.
    std::streamsize write(const char* buffer, int64_t offset, std::streamsize length, const char* fileName);

private:
    // Selects the file and the operation; false when either is not an available entry.
    bool Select(const char* fileName, const char* operation);
    // Executes the selected operation; true when the device finished it with "Success".
    bool Execute();
    // The piece size of a transfer: the buffer's length, limited by FileAccessLength's maximum.
    int64_t PieceSize();

    INodeMap* m_nodeMap = nullptr;
    IEnumeration* m_fileSelector = nullptr;
    IEnumeration* m_operationSelector = nullptr;
    ICommand* m_execute = nullptr;
    IEnumeration* m_openMode = nullptr;
    IInteger* m_offset = nullptr;
    IInteger* m_length = nullptr;
    IRegister* m_buffer = nullptr;
    IEnumeration* m_status = nullptr;
    IInteger* m_result = nullptr;
};

}  // namespace GenApi
