#include "system/services/res/XmlFile.h"

#include "foundation/InputLimits.h"
#include "system/services/res/ResourcePath.h"

#include <algorithm>
#include <cstdlib>
#include <memory>
#include <mutex>

#include <malloc.h>

namespace svc {
namespace {

// pugixml allocates through one process-wide pair of functions. These count
// what the parse running on this thread holds and refuse a block past its
// budget, which pugixml reports as "out of memory": a text of tiny elements
// (64 bytes of node for each "<a/>") stops there instead of taking 25 times
// its size. Outside a parse they are malloc and free.
struct Budget {
    int64_t held = 0;
    int64_t limit = 0;
    bool exceeded = false;
};
thread_local Budget* tBudget = nullptr;

void* budgetedAllocate(size_t size)
{
    Budget* budget = tBudget;
    if (budget && budget->held + int64_t(size) > budget->limit) {
        budget->exceeded = true;
        return nullptr;
    }
    void* block = std::malloc(size);
    if (block && budget)
        budget->held += int64_t(malloc_usable_size(block));
    return block;
}

void budgetedFree(void* block)
{
    if (block && tBudget)
        tBudget->held -= int64_t(malloc_usable_size(block));
    std::free(block);
}

// The budget of the parses this thread runs while it lives.
class BudgetScope {
public:
    explicit BudgetScope(uint64_t limit)
    {
        static std::once_flag installed;
        std::call_once(installed, [] { pugi::set_memory_management_functions(budgetedAllocate, budgetedFree); });
        budget_.limit = int64_t(limit);
        tBudget = &budget_;
    }
    ~BudgetScope() { tBudget = nullptr; }
    BudgetScope(const BudgetScope&) = delete;
    BudgetScope& operator=(const BudgetScope&) = delete;

    bool exceeded() const { return budget_.exceeded; }

private:
    Budget budget_;
};

}  // namespace

XmlLoad loadXmlFile(const std::string& path, pugi::xml_document& doc, std::string& reason)
{
    doc.reset();
    uint32_t size = 0;
    std::string problem;
    std::unique_ptr<char, void (*)(void*)> bytes(readWholeFile(path, size, limits::kMaxTextFileBytes, &problem),
                                                 std::free);
    if (!bytes) {
        if (problem.empty())
            return XmlLoad::Missing;
        reason = problem;
        return XmlLoad::Refused;
    }
    pugi::xml_parse_result result;
    bool overBudget = false;
    {
        BudgetScope budget(limits::kMaxXmlTreeBytes);
        result = doc.load_buffer(bytes.get(), size, pugi::parse_default, pugi::encoding_auto);
        overBudget = budget.exceeded();
        if (!result)
            doc.reset();
    }
    if (result)
        return XmlLoad::Loaded;
    if (overBudget) {
        reason = "its tree takes more than " + std::to_string(limits::kMaxXmlTreeBytes) +
                 " bytes, the limit of XML trees";
        return XmlLoad::Refused;
    }
    const size_t offset = std::min<size_t>(result.offset < 0 ? 0 : size_t(result.offset), size);
    const long line = 1 + std::count(bytes.get(), bytes.get() + offset, '\n');
    reason = std::string(result.description()) + " at line " + std::to_string(line);
    return XmlLoad::Refused;
}

}  // namespace svc
