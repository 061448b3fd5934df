/*
 * Passes the optional parent on to QObject; no other setup is needed.
 */
#include "VxEvents.h"

VxEvents::VxEvents(QObject* pParent) : QObject(pParent) {}
