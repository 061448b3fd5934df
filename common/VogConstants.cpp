/*
 * Defines the shared type codes once; static initialisers elsewhere may run before them.
 */
#include "VogConstants.h"

const QString gVXRFileType = QStringLiteral("vxr");
const QString gBOKFileType = QStringLiteral("bok");
const QString gRSXFileType = QStringLiteral("rsx");
