#pragma once
// How the edit overlay turns a print object into its label and back: the
// label's look, its rectangle in the preview's scene, and the object's
// position fields from where the label ends up.

#include <QPointF>
#include <QRectF>
#include <QSize>

class ImageObject;
class MLabel;
class QWidget;
class TextObject;
class VXPrintObject;

namespace OverlayLabels {

enum class Kind { Image, Text, Header };

// The page's corner in the scene, and the widget's dots per inch over PRINT_DPI.
struct Frame
{
    int nPageLeft = 60;
    int nPageTop = 45;
    float fScale = 1.0f;
};

// The object's text label with its font, colour, alignment and wrapping.
MLabel* MakeTextLabel(const TextObject& object, QWidget* pParent);
// The object's picture label, the picture scaled by the frame's scale.
MLabel* MakeImageLabel(const ImageObject& object, QWidget* pParent, float fScale);

// Top-left corner in the scene and size of the object's label. Text and
// picture labels stand over the object's inner area, a little wider than it;
// header labels cover the object exactly.
QRectF LabelRect(const VXPrintObject& object, Kind kind, const Frame& frame);
// Sets the object's place and size from its label's scene corner and size:
// the inverse of LabelRect.
void StoreLabelRect(VXPrintObject& object, Kind kind, const Frame& frame, const QPointF& scenePos, const QSize& size);

}  // namespace OverlayLabels
