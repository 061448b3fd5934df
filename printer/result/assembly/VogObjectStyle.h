#pragma once
// Style parts that cell emission and page-wide header and footer texts share.

class StyleBorders;
class StyleFont;
class VXPObject;

// Borders by side (1 or 16 left, 2 or 32 right, 4 top, 8 bottom); with
// bSetDirection every border of the style also sets the border direction.
void applyStyleBorders(VXPObject& object, const StyleBorders& borders, bool bSetDirection);
// Font name, weight, size (times dZoom, whole points), slant, underline and strike-out.
void applyStyleFont(VXPObject& object, const StyleFont& font, double dZoom);
