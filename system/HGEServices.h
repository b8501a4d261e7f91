#pragma once
// State of the ini, resource, pack and directory-search operations of the system layer.
#include "system/HGE_Impl.h"
#include "system/services/res/DirectorySearch.h"
#include "system/services/res/ResourcePacks.h"

#include <string>

// Owns the attached packs, the one open directory search, and the texts that
// Resource_MakePath and Ini_GetString hand out (valid until their next call).
struct HGE_Impl::Services {
    svc::ResourcePacks packs;
    svc::DirectorySearch search;
    std::string madePath;
    std::string iniResult;
};
