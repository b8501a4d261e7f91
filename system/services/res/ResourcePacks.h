#pragma once
#include <cstdint>
#include <string>
#include <vector>

namespace svc {

// The attached zip packs (newest first) and the loading of whole resources
// from them or from the disk. Owns the pack records and the text of the last
// load failure; a pack is opened only for the time of one load.
class ResourcePacks {
public:
    explicit ResourcePacks(std::string appFolder = std::string()) : appFolder_(std::move(appFolder)) {}

    // The folder that relative names and pack names start at.
    void setAppFolder(std::string folder) { appFolder_ = std::move(folder); }

    // Attaches the zip file at the made path of `file`. False when a pack of
    // that path (compared without regard to case) is attached already or the
    // file is not a readable zip archive. A non-empty password decrypts the
    // pack's encrypted entries.
    bool attach(const char* file, const char* password);
    void remove(const char* file);
    void removeAll() { packs_.clear(); }
    size_t count() const { return packs_.size(); }

    // The whole resource in a block that `free` gives back, its size in
    // `size` when given. A relative name is looked for in the packs first,
    // newest first, comparing entry names without regard to case or slash
    // direction; absolute names and names no pack holds come from the disk.
    // A pack entry that is found but cannot be read whole (a wrong or missing
    // password, a damaged entry) is a failure, not a reason to try the disk.
    // Failure: null, and lastError() is "Can't load resource: " + name.
    // A null name or file is a failure (attach, load) or does nothing (remove).
    void* load(const char* name, uint32_t* size);
    static void free(void* data);

    const std::string& lastError() const { return lastError_; }

private:
    struct Pack {
        std::string path;      // as made, used to open it
        std::string key;       // upper case, used to compare
        std::string password;  // empty for none
    };

    enum class Found { No, Yes, Failed };
    Found loadFromPacks(const std::string& name, void*& data, uint32_t& size) const;
    void* fail(const std::string& name);

    std::string appFolder_;
    std::vector<Pack> packs_;  // newest first
    std::string lastError_;
};

}  // namespace svc
