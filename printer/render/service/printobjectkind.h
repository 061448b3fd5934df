#pragma once
// The kind of a print object and the layer of a page it is drawn in.

class VXPrintObject;

enum class ObjectKind {
    SheetBackImage,
    Area,
    Image,
    Line,
    RoundedRect,
    Ellipse,
    Text,
    FloatingImage,
    Other
};

// Layers are drawn one after the other, each in the page's object order.
enum class Layer { SheetBack, Areas, Images, Marks, FloatingImages };
constexpr int kLayerCount = 5;

// By the object's exact class: a subclass never counts as its base kind.
ObjectKind KindOf(VXPrintObject* pObject);
// The layer of a kind other than Other.
Layer LayerOf(ObjectKind emKind);
