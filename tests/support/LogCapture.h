#pragma once
#include <string>
#include <vector>

namespace test {

// Collects every line that reaches the root logger while it lives, and raises
// the log threshold for its lifetime (restored afterwards).
class LogCapture {
public:
    struct Line {
        int level;  // 0 error .. 4 trace
        std::string text;
    };

    explicit LogCapture(int threshold = 4);
    ~LogCapture();
    LogCapture(const LogCapture&) = delete;
    LogCapture& operator=(const LogCapture&) = delete;

    const std::vector<Line>& lines() const;
    // Number of captured lines whose text contains `fragment`.
    int count(const std::string& fragment) const;
    bool contains(const std::string& fragment) const { return count(fragment) > 0; }
    std::string joined() const;
    void clear();

private:
    struct Sink;
    Sink* sink_;
    int savedLevel_;
};

// A fresh directory under the system's temporary folder, removed with its
// contents when the object dies. path() ends in '/'.
class TempDir {
public:
    TempDir();
    ~TempDir();
    const std::string& path() const { return path_; }
    std::string file(const std::string& name) const { return path_ + name; }
    void write(const std::string& name, const std::string& bytes) const;
    std::string read(const std::string& name) const;

private:
    std::string path_;
};

}  // namespace test
