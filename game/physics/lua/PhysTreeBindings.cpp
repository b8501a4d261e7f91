#include "framework/lua/LuaHolder.h"

#include "game/physics/lua/PhysicsBindings.h"

#include "game/physics/PhysTree.h"
#include "game/physics/lua/ScriptArguments.h"

namespace {

using gf::PhysTree;
using gf::physics::Refuse;
using Point = ph::Vector<float>;

// The gravity, once the numbers have passed: a refused one is a Lua error
// before anything is built.
const Point& checkedForces(const char* call, const Point& gravity, const Point& wind)
{
    Refuse(call, PhysTree::CheckForces(gravity, wind));
    return gravity;
}

// What the script's constructor builds.
class ScriptPhysTree : public PhysTree {
public:
    ScriptPhysTree(const Point& gravity, const Point& wind) : PhysTree(checkedForces("PhysTree", gravity, wind), wind)
    {
    }
};

// Autoreleased: the tree lives to the end of the current callback unless the
// script adds it to the scene or calls "AddRef".
PhysTree* createTree(const Point& gravity, const Point& wind)
{
    return gf::createPhysTree(checkedForces("createPhysTree", gravity, wind), wind);
}

PhysTree* createTreeWithBackground(const ph::string& textureName, const Point& gravity, const Point& wind)
{
    return gf::createPhysTree(textureName, checkedForces("createPhysTree", gravity, wind), wind);
}

void addLeaf(PhysTree& tree, const ph::string& textureName, const Point& position, const Point& anchor)
{
    Refuse("PhysTree:addLeaf", PhysTree::CheckLeaf(position, anchor));
    tree.addLeaf(textureName, position, anchor);
}

}  // namespace

bool RegisterPhysTreeBindings(lua_State* L)
{
    using namespace luabind;
    module(L)[
        class_<PhysTree, wf::Element, ph::Pointer<PhysTree>, ScriptPhysTree>("PhysTree")
            .def(constructor<const Point&, const Point&>())
            .def("addLeaf", &addLeaf)
            .def("addBackground", &PhysTree::addBackground),
        def("createPhysTree", &createTree),
        def("createPhysTree", &createTreeWithBackground)
    ];
    return true;
}
