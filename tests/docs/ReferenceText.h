#pragma once
// The scripting reference read as data: the names its headings document and
// the Lua examples its fenced blocks hold.
//
// A heading "## class Name : Base, Other" documents a class and its bases.
// Every code span in a heading documents one name: `Name(...)` a global
// function or a class's constructor, `Class:method(...)` a method,
// `Class.property` a property, `name` a global value. A fenced block whose
// info string is "lua" is an example run as the body of a prepared screen's
// Load ("lua game": a game screen's), "lua main" a whole main.lua; other
// fences are not run.
#include <map>
#include <string>
#include <vector>

namespace docs {

struct Example {
    std::string where;  // "file.md:line" of the opening fence
    std::string mode;   // "screen", "game" or "main"
    std::string code;
};

struct Reference {
    // Each documented name (the forms of BoundNames) and where; a class's
    // value is its bases, ", "-separated.
    std::map<std::string, std::string> names;
    std::map<std::string, std::string> bases;
    std::vector<Example> examples;
    // Headings, spans or fences that follow none of the forms above, and
    // names documented twice.
    std::vector<std::string> problems;
};

// Every "*.md" file of `folder`, in name order.
Reference ReadReference(const std::string& folder);

}  // namespace docs
