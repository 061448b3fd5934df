#pragma once
// All nine print-object kinds, for code that walks whole pages.

#include "PrintObject/ImageObject.h"
#include "PrintObject/LineObject.h"
#include "PrintObject/OutlineObjects.h"
#include "PrintObject/PolygonObject.h"
#include "PrintObject/TextObject.h"
#include "PrintObject/VXPrintObject.h"
