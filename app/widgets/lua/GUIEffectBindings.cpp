#include "framework/lua/LuaHolder.h"

#include "app/widgets/lua/WidgetBindings.h"

#include "app/widgets/GUIEffects.h"

namespace {

// What a script constructs: the creation reference goes to the current pool, so
// the script value is the effect's owner (and elements listing it hold theirs).
class ScriptPulsatingEffect : public PulsatingEffect {
public:
    ScriptPulsatingEffect(float amplitude, float duration, int32_t repeatCount, bool looped)
        : PulsatingEffect(amplitude, duration, repeatCount, looped)
    {
        ph::Autorelease(this);
    }
};

}  // namespace

bool RegisterGUIEffectBindings(lua_State* L)
{
    using namespace luabind;
    module(L)[
        class_<GUIEffect, ph::Pointer<GUIEffect>>("BaseEffect")
            .def("IsSuspendTarget", &GUIEffect::IsSuspendTarget)
            .def("GetDuration", &GUIEffect::GetDuration)
            .def("GetRepeatCount", &GUIEffect::GetRepeatCount)
            .def("IsLooped", &GUIEffect::IsLooped)
    ];
    return true;
}

bool RegisterPulsatingEffectBindings(lua_State* L)
{
    using namespace luabind;
    module(L)[
        class_<PulsatingEffect, GUIEffect, ph::Pointer<PulsatingEffect>, ScriptPulsatingEffect>("PulsatingEffect")
            .def(constructor<float, float, int32_t, bool>())
            .def("SetFading", &PulsatingEffect::SetFading)
            .def("IsFading", &PulsatingEffect::IsFading)
    ];
    return true;
}
