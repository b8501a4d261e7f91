/*
 * Gives Lua scripts the save profiles, a string list and a case-insensitive compare. The create
 * functions wrap each stream in a counted pointer that becomes the script's value, and the read,
 * write and close functions then work on that stream. Reads go to ProfileReader's own methods when
 * the stream is one, so that a missing record is reported by the profile. List access goes through
 * one index check.
 */
#include "framework/lua/LuaHolder.h"

#include "app/profiles/lua/ProfileBindings.h"

#include "app/profiles/Profiles.h"
#include "foundation/Profile.h"
#include "foundation/ProfileReader.h"
#include "foundation/StringUtils.h"

#include <stdexcept>
#include <string>
#include <vector>

namespace {

using StringList = std::vector<ph::string>;

// The holder takes over the creation reference: the script value owns the stream.
template <class T>
ph::Pointer<T> owned(T* stream)
{
    // The pointer takes its own reference before the creation reference is released, so the count
    // never falls to zero in between. A null stream passes through as an empty pointer, which is
    // how a script sees a profile that could not be opened.
    ph::Pointer<T> held(stream);
    if (stream)
        stream->Release();
    return held;
}

ph::Pointer<ph::IOutputStream> createSerializer(const ph::string& name)
{
    return owned(app::CreateProfileSerializer(name));
}

ph::Pointer<ph::IInputStream> createDeserializer(const ph::string& name)
{
    return owned(app::CreateProfileDeserializer(name));
}

void writeNumber(ph::IOutputStream* stream, float value) { ph::writeNumber(stream, value); }
void writeString(ph::IOutputStream* stream, const ph::string& text) { ph::writeString(stream, text); }
void serializePair(ph::IOutputStream* stream, const ph::string& name, float value)
{
    ph::writePair(stream, name, value);
}
bool closeStream(ph::IOutputStream* stream) { return app::CloseProfileSerializer(stream); }

// Every stream a script gets is a profile, which names itself once when a
// record is not there.
float readNumber(ph::IInputStream* stream)
{
    // The cast picks the class's own method over the free function of the same name; other streams
    // fall through to the plain read.
    if (auto* profile = dynamic_cast<ph::ProfileReader*>(stream))
        return profile->readNumber();
    return ph::readNumber(stream);
}
ph::string readString(ph::IInputStream* stream)
{
    if (auto* profile = dynamic_cast<ph::ProfileReader*>(stream))
        return profile->readString();
    ph::string text;
    ph::readString(stream, text);
    return text;
}
bool testCheckSum(ph::IInputStream* stream) { return stream->testCheckSum(); }

// Out-of-range indexes become a script error (luabind turns the exception into one).
size_t checkedIndex(const StringList& list, int index)
{
    // Indexes count from 0, unlike Lua tables: index 3 in a list of three gives "vector_string
    // index 3 outside 0..2". The size is made signed before 1 is subtracted, so an empty list
    // reports 0..-1 and not a huge number.
    if (index < 0 || static_cast<size_t>(index) >= list.size())
        throw std::out_of_range("vector_string index " + std::to_string(index) + " outside 0.." +
                                std::to_string(static_cast<long long>(list.size()) - 1));
    return static_cast<size_t>(index);
}

void pushBack(StringList& list, const ph::string& text) { list.push_back(text); }
ph::string get(const StringList& list, int index) { return list[checkedIndex(list, index)]; }
int size(const StringList& list) { return static_cast<int>(list.size()); }
// The index is checked before the iterator is formed, so a bad one throws with the list unchanged.
// Entries behind the erased one move down by one, which matters to a script that erases while
// looping.
void erase(StringList& list, int index) { list.erase(list.begin() + static_cast<std::ptrdiff_t>(checkedIndex(list, index))); }

}  // namespace

bool RegisterProfileBindings(lua_State* L)
{
    using namespace luabind;
    module(L)[
        class_<StringList>("vector_string")
            .def(constructor<>())
            .def("push_back", &pushBack)
            .def("get", &get)
            .def("size", &size)
            .def("erase", &erase),
        class_<ph::IOutputStream, ph::Pointer<ph::IOutputStream>>("OutputStream")
            .def("WriteNumber", &writeNumber)
            .def("WriteString", &writeString)
            .def("SerializePair", &serializePair)
            .def("Close", &closeStream),
        class_<ph::IInputStream, ph::Pointer<ph::IInputStream>>("IInputStream")
            .def("ReadNumber", &readNumber)
            .def("ReadString", &readString)
            .def("testCheckSum", &testCheckSum),
        def("CreateProfileSerializer", &createSerializer),
        def("CreateProfileDeserializer", &createDeserializer),
        def("DeleteProfileFile", &app::DeleteProfileFile),
        def("CaseInsensitiveCompare", &ph::equalsIgnoreCase)
    ];
    return true;
}
