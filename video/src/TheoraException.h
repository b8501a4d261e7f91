// Video playback library: the one exception class of the library.
#pragma once
#include <exception>
#include <string>

// An error of the playback library: its text, its type and the source place
// that raised it. Derives from std::exception so that script bindings and
// generic handlers see repr() through what().
class _TheoraGenericException : public std::exception
{
public:
    _TheoraGenericException(const std::string& errorText, const std::string& type = "",
                            const std::string& file = "", int line = 0);
    virtual ~_TheoraGenericException() {}

    /// type + ": " + "[file:line] - " + text; empty parts are left out.
    virtual std::string repr() const;
    virtual const std::string& getErrorText() const { return mErrorText; }
    const std::string& getType() const { return mType; }
    const std::string& getFile() const { return mFile; }
    int getLine() const { return mLine; }
    /// Writes the framed report through the library's log function.
    void writeOutput() const;

    const char* what() const noexcept override { return mWhat.c_str(); }

protected:
    std::string mErrorText;
    std::string mFile;
    std::string mType;
    int mLine;
    std::string mWhat;
};

// Raises a library error that names the raising source file and line.
#define THEORA_THROW(text) \
    throw _TheoraGenericException((text), "TheoraGenericException", __FILE__, __LINE__)
