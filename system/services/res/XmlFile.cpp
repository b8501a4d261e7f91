#include "system/services/res/XmlFile.h"

#include "foundation/InputLimits.h"
#include "foundation/PathResolve.h"
#include "system/services/res/ResourcePath.h"

#include <algorithm>
#include <cstdlib>
#include <memory>

namespace svc {

XmlLoad loadXmlFile(const std::string& path, pugi::xml_document& doc, std::string& reason)
{
    doc.reset();
    if (ph::resolveExistingPath(path).empty())
        return XmlLoad::Missing;
    uint32_t size = 0;
    std::string tooLarge;
    std::unique_ptr<char, void (*)(void*)> bytes(readWholeFile(path, size, limits::kMaxTextFileBytes, &tooLarge),
                                                 std::free);
    if (!bytes) {
        reason = tooLarge.empty() ? "the file cannot be read" : tooLarge;
        return XmlLoad::Refused;
    }
    pugi::xml_parse_result result = doc.load_buffer(bytes.get(), size, pugi::parse_default, pugi::encoding_auto);
    if (result)
        return XmlLoad::Loaded;
    const size_t offset = std::min<size_t>(result.offset < 0 ? 0 : size_t(result.offset), size);
    const long line = 1 + std::count(bytes.get(), bytes.get() + offset, '\n');
    reason = std::string(result.description()) + " at line " + std::to_string(line);
    doc.reset();
    return XmlLoad::Refused;
}

}  // namespace svc
