/*
 * Registers effects as ordinary event listeners and lets a widget's detach event decide whether it
 * dies at once.
 */
#include "app/widgets/MorvaleGUIElement.h"

#include "app/widgets/GUIEffects.h"
#include "foundation/Pointer.h"
#include "game/core/Event.h"

MorvaleGUIElement::~MorvaleGUIElement() = default;

void MorvaleGUIElement::SetEffect(const ph::string& eventName, GUIEffect* effect)
{
    addEventListener(eventName, effect);
}

bool MorvaleGUIElement::HitTest(ph::Vector<float> point)
{
    return !suspended_ && wf::GUIElement::HitTest(point);
}

void MorvaleGUIElement::DetachWithEvent()
{
    const ph::Pointer<MorvaleGUIElement> self(this);  // a listener may drop the tree's reference
    ph::Pointer<gf::Event> event(new gf::Event("NodeEvent.Detach"));
    // The pointer keeps the event alive from here on; giving back the creation reference lets it
    // die with the pointer.
    event->Release();
    if (!dispatchEvent(event.get()))
        Destroy();
}
