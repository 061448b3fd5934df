#pragma once
// Layout and alignment of a style background picture by its show type; cell
// backgrounds and sheet backgrounds share it.

class VXPPicture;

// Show types 0 to 4; any other leaves the picture as it is.
void applyPictureShowType(VXPPicture& picture, int nShowType);
