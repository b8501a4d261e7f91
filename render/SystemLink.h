#pragma once
// How the rendering layer reaches the system layer. Normally hgeCreate(); tests
// install a stand-in that records what would be drawn. Every call adds one
// reference, given back with HGE::Release().
class HGE;

namespace pr {

HGE* AcquireSystem();

using SystemFactory = HGE* (*)();
// Null restores hgeCreate. The stand-in must outlive every object made under it.
void SetSystemFactory(SystemFactory factory);

}  // namespace pr
