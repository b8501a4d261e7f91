#pragma once
#include <string>

#include <pugixml.hpp>

namespace svc {

enum class XmlLoad { Loaded, Missing, Refused };

// Parses the XML file at `path` (found without regard to case) with pugixml's
// default options. Missing: nothing is there. Refused: not a regular file,
// unreadable, larger than the limit of parsed texts, a tree that would take
// more than the limit of XML trees (InputLimits.h: the parse stops there), or
// not well-formed; `reason` then says which, for a malformed file with
// pugixml's description and the line it stopped at.
XmlLoad loadXmlFile(const std::string& path, pugi::xml_document& doc, std::string& reason);

}  // namespace svc
