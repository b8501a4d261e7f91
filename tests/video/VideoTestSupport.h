#pragma once
#include "video/src/TheoraVideoManager.h"

#include <mutex>
#include <string>
#include <vector>

namespace videotest {

inline std::string movie(const std::string& name)
{
    return std::string(VIDEO_FIXTURE_DIR) + name;
}

// Collects the playback library's log messages (from any thread) while it lives.
class LibraryLog
{
public:
    LibraryLog()
    {
        std::lock_guard<std::mutex> guard(mutex());
        messages().clear();
        TheoraVideoManager::setLogFunction(&LibraryLog::record);
    }
    ~LibraryLog() { TheoraVideoManager::setLogFunction(&LibraryLog::discard); }

    // The suite keeps the library quiet outside the tests that read its log.
    static void discard(std::string) {}

    std::vector<std::string> all() const
    {
        std::lock_guard<std::mutex> guard(mutex());
        return messages();
    }
    int count(const std::string& fragment) const
    {
        int n = 0;
        for (const std::string& m : all())
            if (m.find(fragment) != std::string::npos)
                ++n;
        return n;
    }

private:
    static void record(std::string message)
    {
        std::lock_guard<std::mutex> guard(mutex());
        messages().push_back(message);
    }
    static std::mutex& mutex()
    {
        static std::mutex m;
        return m;
    }
    static std::vector<std::string>& messages()
    {
        static std::vector<std::string> m;
        return m;
    }
};

// The fixture movies code frame i as luma 16 + 3 × (i mod 64) in their
// top-left block; BGRX pixels there read back as (luma − 16) × 255 / 219.
inline int frameIndexFromGrey(int grey)
{
    double luma = grey * 219.0 / 255.0;
    return static_cast<int>(luma / 3.0 + 0.5);
}

}  // namespace videotest
