#pragma once

#include <cstddef>
#include <cstdint>

#include "LxExport.h"
#include "GenApi/IPort.h"

namespace GenApi {

// One range of a stacked read: where it starts, the buffer for its bytes and how many. Laid out
// as GenTL's PORT_REGISTER_STACK_ENTRY, so that a consumer of a GenTL producer can hand an array
// of them to GCReadPortStacked as it is.
struct LX_EXPORT PORT_REGISTER_STACK_ENTRY {
    uint64_t Address;
    void* pBuffer;
    size_t Size;
};

// A port that reads many ranges in one call, in as few transfers as its device allows. Optional:
// the node map uses it, when the port it is connected to offers it, to read ahead what a set of
// features needs (INodeMap::Prefetch); other ports are read one range at a time.
struct LX_EXPORT IPortStacked : virtual public IPort {
    // Reads every entry. Entries succeed or fail each on their own: filled[i] tells whether entry
    // i's buffer holds its bytes; an entry that cannot be read leaves its flag false (and its
    // buffer undefined) without keeping the others from being read, so that whoever asked reads
    // it again alone and hears why it fails. Entries may overlap and come in any order. A port
    // over GenTL's GCReadPortStacked, which stops at the first entry that fails and tells how
    // many were read, marks those, and asks again from the entry after the failing one.
    virtual void ReadStacked(PORT_REGISTER_STACK_ENTRY* entries, size_t count, bool* filled) = 0;
};

}  // namespace GenApi
