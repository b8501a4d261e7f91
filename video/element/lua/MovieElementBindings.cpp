#include "framework/lua/LuaHolder.h"

#include "video/element/lua/MovieBindings.h"

#include "foundation/PathResolve.h"
#include "framework/lua/ScriptCall.h"
#include "scene/SpriteElement.h"
#include "video/element/MovieElement.h"
#include "video/src/TheoraException.h"

namespace {

using wf::MovieElement;

// With the creation reference, handed to the script and not autoreleased: the
// movie lives until the script gives it up ("Release") and its last holder
// lets go.
MovieElement* createMovie()
{
    return wf::script::HandToScript(new MovieElement);
}

// A movie that cannot play is the script's error naming the call, the file
// and the reason; the library's own text would name its source file instead.
void playMovieWithAlpha(MovieElement& movie, const ph::string& video, const ph::string& audio, bool alpha)
{
    try {
        movie.PlayMovie(video, audio, alpha);
    } catch (const _TheoraGenericException& e) {
        std::string why = e.getErrorText();
        const ph::string path = MovieElement::ResolveMoviePath(video);
        std::string missing;
        if (video.empty())
            why = "the name is empty";
        else if (ph::resolveRegularFile(path, missing).empty())
            why = "\"" + path + "\": " + missing;
        wf::script::RaiseScriptError("MovieElement:PlayMovie: cannot play \"" + video + "\": " + why);
    }
}

void playMovie(MovieElement& movie, const ph::string& video, const ph::string& audio)
{
    playMovieWithAlpha(movie, video, audio, false);
}

void seekMovie(MovieElement* movie, float seconds)
{
    if (movie)
        movie->Seek(seconds);
}

void resumeMovie(MovieElement* movie)
{
    if (movie)
        movie->Resume();
}

// The function is called through the script callbacks' safe road: a Lua error
// in it is logged and the game goes on. nil or false clears it.
void setOnFinish(MovieElement* movie, const luabind::object& function)
{
    if (!movie)
        return;
    wf::LuaRef ref = wf::ToLuaRef(function);
    if (!ref.IsSet()) {
        movie->SetOnFinish(boost::function<void()>());
        return;
    }
    wf::Invocation* raw = new wf::ScriptInvocation(std::move(ref));
    ph::Pointer<wf::Invocation> invocation(raw);
    raw->Release();
    movie->SetOnFinish([invocation] { invocation->Invoke(); });
}

}  // namespace

bool RegisterMovieElementBindings(lua_State* L)
{
    using namespace luabind;
    module(L)[
        class_<MovieElement, wf::SpriteElement, ph::Pointer<MovieElement>>("MovieElement")
            .def("PlayMovie", &playMovie)
            .def("PlayMovie", &playMovieWithAlpha)
            .def("StopMovie", &MovieElement::StopMovie)
            .def("IsPlaying", &MovieElement::IsPlaying)
            .def("SetRepeat", &MovieElement::SetRepeat)
            .def("setVolume", &MovieElement::setVolume)
            .def("Stop", &MovieElement::Stop)
            .def("Play", &MovieElement::Go),
        def("CreateMovie", &createMovie),
        def("Seek", &seekMovie),
        def("SetOnFinish", &setOnFinish),
        def("Resume", &resumeMovie)
    ];
    return true;
}
