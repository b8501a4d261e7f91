// A script's own "AddRef", "Release" and "Autorelease": it gives up only the
// references its values hold.
#include "framework/lua/BoundCallErrors.h"

namespace wf {
namespace script {

void AddRefFromScript(ph::RefCounter& object)
{
    object.AddRef();
    object.AddScriptReference();
}

void GiveUpFromScript(lua_State* L, ph::RefCounter& object, bool toPool)
{
    if (GiveUpScriptReference(&object, toPool))
        return;
    luabind::detail::class_rep* cls = EngineClassOf(L, 1);
    RaiseInBoundCall(ScriptPlace(L) + RunningMember(L, cls) + ": the script holds no reference to this " +
                     (cls ? InWords(cls->name()) : "object") + " to give up");
}

}  // namespace script
}  // namespace wf
