// Video playback library: the exception's text layout.
#include "video/src/TheoraException.h"
#include "video/src/TheoraVideoManager.h"

_TheoraGenericException::_TheoraGenericException(const std::string& errorText, const std::string& type,
                                                 const std::string& file, int line)
    : mErrorText(errorText), mType(type), mLine(line)
{
    // Keep the part below the library's src folder, so the text does not
    // depend on where the sources were checked out.
    std::string::size_type at = file.find("src");
    if (at != std::string::npos)
        mFile = file.substr(at + 4, 1000);
    else
        mFile = file;
    mWhat = repr();
}

std::string _TheoraGenericException::repr() const
{
    std::string text;
    if (!mType.empty())
        text = mType + ": ";
    if (!mFile.empty())
        text += "[" + mFile + ":" + std::to_string(mLine) + "] - ";
    return text + mErrorText;
}

void _TheoraGenericException::writeOutput() const
{
    TheoraVideoManager::logMessage("----------------\nException Error!\n\n" + repr() + "\n----------------");
}
