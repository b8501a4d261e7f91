#pragma once
// State of the ini, resource and directory-search operations of the system layer.
#include "system/HGE_Impl.h"

#include <string>
#include <vector>

// Owns the path buffer, the ini result text and the open directory search.
struct HGE_Impl::Services {
    std::string madePath;
    std::string iniResult;
    std::vector<std::string> found;  // names of the open search, sorted
    size_t next = 0;
    bool searching = false;
};
