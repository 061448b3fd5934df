#pragma once
// All nine page-object kinds, for code that walks whole pages.

#include "model/pages/VXPBase.h"
#include "model/pages/VXPCol.h"
#include "model/pages/VXPHeader.h"
#include "model/pages/VXPMarks.h"
#include "model/pages/VXPObject.h"
#include "model/pages/VXPPage.h"
#include "model/pages/VXPPicture.h"
#include "model/pages/VXPTable.h"
