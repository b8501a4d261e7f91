#include "framework/lua/LuaHolder.h"

#include "game/physics/lua/PhysicsBindings.h"

#include "game/physics/PhysTree.h"

namespace {

using gf::PhysTree;
using Point = ph::Vector<float>;

// Autoreleased: the tree lives to the end of the current callback unless the
// script adds it to the scene or calls "AddRef".
PhysTree* createTree(const Point& gravity, const Point& wind) { return gf::createPhysTree(gravity, wind); }

PhysTree* createTreeWithBackground(const ph::string& textureName, const Point& gravity, const Point& wind)
{
    return gf::createPhysTree(textureName, gravity, wind);
}

}  // namespace

bool RegisterPhysTreeBindings(lua_State* L)
{
    using namespace luabind;
    module(L)[
        class_<PhysTree, wf::Element, ph::Pointer<PhysTree>>("PhysTree")
            .def(constructor<const Point&, const Point&>())
            .def("addLeaf", &PhysTree::addLeaf)
            .def("addBackground", &PhysTree::addBackground),
        def("createPhysTree", &createTree),
        def("createPhysTree", &createTreeWithBackground)
    ];
    return true;
}
