/*
 * Sorts print objects by comparing the runtime type behind GetClassType() with known classes, then
 * maps the resulting kind to a drawing layer. Both functions keep no state.
 */
#include "render/service/printobjectkind.h"

#include "PrintObject/PrintObjects.h"

#include <typeinfo>

ObjectKind KindOf(VXPrintObject* pObject)
{
    const std::type_info& type = typeid(*pObject->GetClassType());
    // Texts and lines first: they make most of a page.
    if (type == typeid(TextObject))
        return ObjectKind::Text;
    if (type == typeid(LineObject))
        return ObjectKind::Line;
    if (type == typeid(PolygonObject))
        return ObjectKind::Area;
    if (type == typeid(ImageObject))
        return ObjectKind::Image;
    if (type == typeid(SheetBackImageObject))
        return ObjectKind::SheetBackImage;
    if (type == typeid(FloatElementImageObject))
        return ObjectKind::FloatingImage;
    if (type == typeid(RoundedRect))
        return ObjectKind::RoundedRect;
    if (type == typeid(Ellipse))
        return ObjectKind::Ellipse;
    // A class derived from one listed above also ends here, since type_info equality ignores
    // inheritance.
    return ObjectKind::Other;
}

Layer LayerOf(ObjectKind emKind)
{
    switch (emKind) {
    case ObjectKind::SheetBackImage: return Layer::SheetBack;
    case ObjectKind::Area: return Layer::Areas;
    case ObjectKind::Image: return Layer::Images;
    case ObjectKind::FloatingImage: return Layer::FloatingImages;
    // Lines, rounded rectangles, ellipses and texts share this layer; Other gets it too, so the
    // layer alone does not reveal an unrecognised object.
    default: return Layer::Marks;
    }
}
