/*
 * Reads the Markdown files of a folder into one Reference: the names their headings document, the
 * bases of the classes and the Lua examples in their fenced blocks. ReadReference feeds each file
 * line by line to a FileReader of its own, which is either inside a fence, collecting code, or
 * outside it, looking for headings. Mistakes in the text do not stop the reading; they are
 * gathered as problems with their file and mostly their line.
 */
#include "docs/ReferenceText.h"

#include <algorithm>
#include <filesystem>
#include <fstream>
#include <regex>
#include <sstream>

namespace docs {
namespace {

// "## class Sprite : A, B" gives "Sprite" and "A, B"; without a colon the second group is empty.
// The lazy group leaves blanks at the end of the line out of the bases.
const std::regex kClassHeading(R"(^##\s+class\s+([A-Za-z_]\w*)\s*(?::\s*(.*?))?\s*$)");
const std::regex kFunction(R"(^([A-Za-z_]\w*)\(.*\)$)");
const std::regex kMethod(R"(^([A-Za-z_]\w*):([A-Za-z_]\w*)\(.*\)$)");
const std::regex kProperty(R"(^([A-Za-z_]\w*)\.([A-Za-z_]\w*)$)");
const std::regex kValue(R"(^([A-Za-z_]\w*)$)");

std::string trim(const std::string& text)
{
    const size_t first = text.find_first_not_of(" \t");
    if (first == std::string::npos)
        return std::string();
    return text.substr(first, text.find_last_not_of(" \t") - first + 1);
}

// "A, B" with single blanks, whatever spacing the heading used.
std::string normalBases(const std::string& text)
{
    // " A ,B" becomes "A, B". The result is compared as text with the bases luabind reports, so
    // their order counts too.
    std::string out;
    std::stringstream in(text);
    for (std::string base; std::getline(in, base, ',');)
        out += (out.empty() ? "" : ", ") + trim(base);
    return out;
}

// The name a heading's code span documents, or "" when it has none of the forms.
std::string nameOfSpan(const std::string& span)
{
    // Arguments are dropped, so `Play(name)` and `Play(name, loop)` both give "Play()".
    std::smatch m;
    if (std::regex_match(span, m, kMethod))
        return m[1].str() + ":" + m[2].str();
    if (std::regex_match(span, m, kFunction))
        return m[1].str() + "()";
    if (std::regex_match(span, m, kProperty))
        return m[1].str() + "." + m[2].str();
    if (std::regex_match(span, m, kValue))
        return m[1].str();
    return std::string();
}

class FileReader {
public:
    FileReader(const std::string& name, Reference& out) : file_(name), out_(out) {}

    void line(const std::string& text, int number)
    {
        const std::string where = file_ + ":" + std::to_string(number);
        // This comes before the heading test, so a line of code starting with "#" is not taken for
        // a heading.
        if (inFence_) {
            if (trim(text).rfind("```", 0) == 0) {
                inFence_ = false;
                // An empty mode marks a block that is not to be run, in another language or with a
                // bad fence. Its lines were collected just to find the closing fence.
                if (!example_.mode.empty())
                    out_.examples.push_back(example_);
            } else {
                example_.code += text + "\n";
            }
            return;
        }
        const std::string stripped = trim(text);
        if (stripped.rfind("```", 0) == 0) {
            inFence_ = true;
            openFence(trim(stripped.substr(3)), where);
            return;
        }
        if (text.rfind("#", 0) == 0)
            heading(text, where);
    }

    void end()
    {
        if (inFence_)
            out_.problems.push_back(file_ + ": a fenced block is never closed");
    }

private:
    void openFence(const std::string& info, const std::string& where)
    {
        // Starts afresh, so neither code nor mode carries over from the block before. The place
        // kept is that of the opening fence.
        example_ = Example{where, std::string(), std::string()};
        std::stringstream words(info);
        std::string language, mode, extra;
        words >> language >> mode >> extra;
        if (language != "lua")
            return;
        if (mode.empty())
            mode = "screen";
        if ((mode != "screen" && mode != "game" && mode != "main") || !extra.empty()) {
            out_.problems.push_back(where + ": the fence \"```" + info + "\" names no way to run it");
            return;
        }
        example_.mode = mode;
    }

    void add(std::map<std::string, std::string>& into, const std::string& name, const std::string& where)
    {
        auto found = into.find(name);
        if (found != into.end() && found->second == where)
            return;  // overloads named in one heading
        // The first place stays on record, so a third mention is reported against it as well.
        if (found != into.end())
            out_.problems.push_back(where + ": " + name + " is documented already at " + found->second);
        else
            into[name] = where;
    }

    void heading(const std::string& text, const std::string& where)
    {
        std::smatch m;
        if (std::regex_match(text, m, kClassHeading)) {
            add(out_.names, "class " + m[1].str(), where);
            // Each "class" name gets an entry here, an empty one if it has no bases, so a look-up
            // by a documented class name finds one.
            out_.bases["class " + m[1].str()] = normalBases(m[2].str());
            return;
        }
        // One heading may document several names, each in its own code span; text between the
        // spans is ignored.
        for (size_t open = text.find('`'); open != std::string::npos; open = text.find('`', open)) {
            const size_t close = text.find('`', open + 1);
            if (close == std::string::npos) {
                out_.problems.push_back(where + ": a heading's code span is never closed");
                return;
            }
            const std::string span = text.substr(open + 1, close - open - 1);
            const std::string name = nameOfSpan(span);
            if (name.empty())
                out_.problems.push_back(where + ": the heading's code span `" + span + "` is no name");
            else
                add(out_.names, name, where);
            open = close + 1;
        }
    }

    std::string file_;
    Reference& out_;
    bool inFence_ = false;
    Example example_;
};

}  // namespace

Reference ReadReference(const std::string& folder)
{
    Reference out;
    std::vector<std::filesystem::path> files;
    for (const auto& entry : std::filesystem::directory_iterator(folder))
        if (entry.path().extension() == ".md")
            files.push_back(entry.path());
    // The directory is listed in no fixed order. Sorting keeps the examples, and which of two
    // duplicates counts as the first, the same from run to run.
    std::sort(files.begin(), files.end());
    for (const auto& path : files) {
        std::ifstream in(path);
        FileReader reader(path.filename().string(), out);
        int number = 0;
        for (std::string text; std::getline(in, text);)
            reader.line(text, ++number);
        // A fence still open can only be noticed once the file's last line has been read.
        reader.end();
    }
    return out;
}

}  // namespace docs
