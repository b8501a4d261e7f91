// Video playback library: the byte sources that clips read movies from.
#pragma once
#include <cstdio>
#include <string>

// Abstract byte source. A clip owns its source and deletes it.
class TheoraDataSource
{
public:
    virtual ~TheoraDataSource() {}
    /// Copies up to nBytes into output; returns the count, 0 at the end.
    virtual int read(void* output, int nBytes) = 0;
    virtual std::string repr() = 0;
    virtual void seek(unsigned long byteIndex) = 0;
    virtual unsigned long size() = 0;
    virtual unsigned long tell() = 0;
};

// A whole movie file held in memory. Owns the bytes.
class TheoraMemoryFileDataSource : public TheoraDataSource
{
public:
    /// Reads the whole file, a regular file within the limit of a file read
    /// whole; throws _TheoraGenericException naming the file and the reason
    /// when it cannot.
    explicit TheoraMemoryFileDataSource(const std::string& filename);
    /// Takes over bytes allocated with new[]; the name is "memory".
    TheoraMemoryFileDataSource(unsigned char* data, long size);
    ~TheoraMemoryFileDataSource() override;

    int read(void* output, int nBytes) override;
    std::string repr() override { return "MEM:" + mFilename; }
    void seek(unsigned long byteIndex) override { mReadPointer = byteIndex; }
    unsigned long size() override { return mSize; }
    unsigned long tell() override { return mReadPointer; }
    const std::string& getFilename() const { return mFilename; }

private:
    std::string mFilename;
    unsigned long mSize = 0;
    unsigned long mReadPointer = 0;
    unsigned char* mData = nullptr;
};

// A movie file read through stdio as the decoder asks for it, opened on first
// use (a regular file only, else it throws as the memory source does). Owns
// the stream.
class TheoraFileDataSource : public TheoraDataSource
{
public:
    explicit TheoraFileDataSource(const std::string& filename);
    ~TheoraFileDataSource() override;

    int read(void* output, int nBytes) override;
    std::string repr() override { return mFilename; }
    void seek(unsigned long byteIndex) override;
    unsigned long size() override;
    unsigned long tell() override;
    const std::string& getFilename() const { return mFilename; }

private:
    void openFile();

    FILE* mFilePtr = nullptr;
    std::string mFilename;
    unsigned long mSize = 0;
};
