/*
 * Answers text lookups from two separate sources: string tables searched by key, and an XML
 * document searched by id and language. The setters replace a source and the getters read whatever
 * was loaded last, so SetTextXml has to succeed before GetStringFromXml can find anything. A
 * failed lookup returns a visible marker built from the constants below.
 */
#include "system/services/localization/StringTables.h"

#include "foundation/FileSystem.h"
#include "foundation/Log.h"
#include "system/services/res/XmlFile.h"

namespace {

// The engine's own messages: added after every load of the current table, so
// they exist without any file and win over a file's entries of the same key.
const std::pair<const char*, const char*> kBuiltInTexts[] = {
    {"NO_SOUND_CARD", "Sound card not detected. The game will continue without audio."},
    {"WARNING", "Warning!"},
    {"FORCING_FULLSCREEN",
     "Your screen resolution is not supported for windowed game mode.\n"
     "Game will be automatically switched to full screen."},
    {"CANNOT_SWITCH_WINDOWED",
     "The game cannot be switched to windowed mode\n"
     "because your screen resolution is not supported."},
};

const char kMissPrefix[] = "$";
const char kInvalidXml[] = "INVALID_XML_FILE";
const char kNoLocalization[] = "NO_LACALIZATION";
const char kSeparator[] = "|";

}  // namespace

StringTables& StringTables::Instance()
{
    static StringTables instance;
    return instance;
}

StringTables::StringTables() : texts_(new pugi::xml_document)
{
    // Gives current_ a table with the built-in texts from the start, so they can be looked up
    // before any file is loaded.
    SetStringTable(std::string());
}

// Defined here because the header only declares pugi::xml_document, and unique_ptr needs the
// complete type to delete it.
StringTables::~StringTables() = default;

void StringTables::SetStringTable(const std::string& path)
{
    // Frees the old table before the new one is built, so the two are not in memory together.
    current_.reset();
    current_.reset(new hgeStringTable(path));
    for (const auto& text : kBuiltInTexts)
        current_->AddString(text.first, text.second);
}

void StringTables::SetNamedStringTable(const std::string& path, const std::string& name)
{
    // This also creates the entry, empty until the next line fills it. Named tables do not get the
    // built-in texts.
    named_[name].reset();
    named_[name].reset(new hgeStringTable(path));
}

std::string StringTables::GetLocalizedString(const std::string& key) const
{
    if (!current_)
        return kMissPrefix;
    const char* value = current_->GetString(key);
    return value ? std::string(value) : kMissPrefix + key;
}

std::string StringTables::GetLocalizedString(const std::string& key, const std::string& tableName) const
{
    auto it = named_.find(tableName);
    // The brackets make a std::string first, as two character arrays cannot be added. An unknown
    // table "menu" gives "$|menu|", while a key "START" missing from a known one gives
    // "|menu|$START".
    if (it == named_.end() || !it->second)
        return kMissPrefix + (kSeparator + tableName + kSeparator);
    const char* value = it->second->GetString(key);
    return value ? std::string(value) : kSeparator + tableName + kSeparator + kMissPrefix + key;
}

void StringTables::SetTextXml(const std::string& path)
{
    // Everything from the old document goes first, so an empty path or a failed load cannot leave
    // its texts in use.
    cache_.clear();
    texts_->reset();
    loaded_ = false;
    if (path.empty())
        return;  // the root folder is no document
    // Read straight from the disk: a missing document shows as a miss text on
    // screen, it is not an error line; a damaged one is.
    const std::string full = ph::FileSystem::instance()->fullPath(path, false);
    std::string reason;
    const svc::XmlLoad result = svc::loadXmlFile(full, *texts_, reason);
    loaded_ = result == svc::XmlLoad::Loaded;
    if (result == svc::XmlLoad::Refused) {
        PH_LOG(0) << "Text table " << full << " not loaded: " << reason;
    }
}

std::string StringTables::GetStringFromXml(const std::string& id)
{
    if (!loaded_)
        return kInvalidXml;
    auto cached = cache_.find(id);
    if (cached != cache_.end())
        return cached->second;
    // Without a "Texts" root, pugixml returns a null node and the search on it finds nothing, so
    // that case ends in the same miss text.
    pugi::xml_node element = texts_->child("Texts").find_child_by_attribute("Id", id.c_str());
    if (!element)
        return kMissPrefix + id;
    pugi::xml_attribute text = element.attribute(language_.c_str());
    if (!text)
        return kNoLocalization + (kSeparator + id);
    // Only found texts are stored; a miss is searched for again on each call.
    return cache_[id] = text.value();
}

void StringTables::SetLanguage(const std::string& language)
{
    if (!language.empty())
        language_ = language;
}
