#pragma once
#include "system/services/strings/StringTable.h"

#include <map>
#include <memory>
#include <string>

namespace pugi {
class xml_document;
}

// The localized texts of the game. Owns the current string table (which always
// holds the four built-in texts), the named string tables, the one "Texts" XML
// document with its id-to-text cache, and the language code used for XML
// lookups. A missing text is never an error: lookups answer a miss text made
// from the key, so the gap shows on screen.
//
// Lookups and their miss texts:
//   GetLocalizedString(key)           value | "$" + key
//   GetLocalizedString(key, table)    value | "|" + table + "|$" + key
//                                           | "$|" + table + "|" (no such table)
//   GetStringFromXml(id)              text  | "INVALID_XML_FILE" (no document)
//                                           | "$" + id (no element with that Id)
//                                           | "NO_LACALIZATION|" + id (no attribute
//                                             for the current language)
// Paths are relative to the file system's root.
class StringTables {
public:
    // The process-wide instance, built on first use.
    static StringTables& Instance();

    // A fresh instance (the singleton is one of these): language "EN", no
    // document, and a current table holding only the built-in texts.
    StringTables();
    ~StringTables();
    StringTables(const StringTables&) = delete;
    StringTables& operator=(const StringTables&) = delete;

    // Replaces the current table by the one at `path` (missing file: empty)
    // and adds the built-in texts to it, which then shadow the file's entries
    // of the same keys.
    void SetStringTable(const std::string& path);
    // Loads the table at `path` under `name`, replacing a table of that name.
    void SetNamedStringTable(const std::string& path, const std::string& name);

    std::string GetLocalizedString(const std::string& key) const;
    std::string GetLocalizedString(const std::string& key, const std::string& tableName) const;

    // Loads the "Texts" document (pugixml's default options, encoding detected)
    // and empties the cache; a failed load leaves no document.
    void SetTextXml(const std::string& path);
    // The text of the first child of <Texts> whose Id attribute is `id`, in the
    // attribute named like the current language. Found texts are cached until
    // the next SetTextXml; a change of language does not empty the cache.
    std::string GetStringFromXml(const std::string& id);

    std::string GetLanguage() const { return language_; }
    // The application sets it from app.ini [SYSTEM] Language; an empty value
    // keeps the current language.
    void SetLanguage(const std::string& language);

private:
    std::map<std::string, std::unique_ptr<hgeStringTable>> named_;
    std::unique_ptr<hgeStringTable> current_;
    std::unique_ptr<pugi::xml_document> texts_;
    bool loaded_ = false;
    std::string language_ = "EN";
    std::map<std::string, std::string> cache_;
};
