#pragma once

#include <cstdint>
#include <string>

#include "LxExport.h"

namespace LxGenICamLib {

// Where descriptions fetched from device memory or an HTTP server are kept, so that a device's
// description is fetched once and read from the cache after (NodeMapFactory::SetDescriptionCache).
//
// A description whose SHA1 is known (from its location's "SHA1=" parameter, or given by the
// caller from the device's manifest) is kept under that hash, and read back only when its bytes
// still have it. One without a hash is kept only when asked (All), under its location's text and
// length: a device whose description changes without the text changing would be given the old
// one. An entry that is damaged or cut short is fetched again and replaced. Entries are written
// whole (never half) and readable by their owner only; the folder is made private, and one that
// others may write to or that belongs to someone else is not used.
struct LX_EXPORT DescriptionCacheSettings {
    enum class Use : int32_t {
        Environment,  // LXGENICAM_XML_CACHE: "off" turns it off, "all" is All, anything else Hashed
        Off,
        Hashed,  // descriptions whose SHA1 is known
        All,     // those without a hash too
    };
    Use use = Use::Environment;
    // Empty: LXGENICAM_XML_CACHE_DIR, else $XDG_CACHE_HOME/lxgenicam, else $HOME/.cache/lxgenicam.
    std::string folder;
};

}  // namespace LxGenICamLib
