#pragma once

#include "LxExport.h"
#include "LxResult.h"
#include "LxString.h"
#include "LxStringList.h"

// Where GenTL producers (.cti files) are found: the folders of GENICAM_GENTL64_PATH (separated
// by ':'), then the folders a program adds, then this installation's own producers folder
// (lib/lxgenicam/gentl beside the library), which holds lxgenicam-soft.cti.
class LX_EXPORT LxGenTLProducerFiles {
public:
    // The folders searched, in order, without repeats; extra ones (a folder, or a list with ':')
    // come after those of the variable.
    static LxStringList SearchFolders(const LxStringList& extraFolders = LxStringList());
    // Every .cti file in those folders, each once, sorted by name within its folder.
    static LxStringList Find(const LxStringList& extraFolders = LxStringList());
    // The file a producer name stands for: a path (with a '/') as it is; a file name with or
    // without ".cti" looked for in the folders. NOT_FOUND listing the folders searched.
    static LxResult Resolve(const LxString& producer, LxString& path,
                            const LxStringList& extraFolders = LxStringList());
};
