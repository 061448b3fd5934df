#pragma once
// Root of the page objects: the laid-out content of printed pages, in twips,
// measured from the page's top-left corner with y growing downward.

#include "model/CObjectArray.h"

#include <QtGlobal>
#include <algorithm>
#include <cstdint>
#include <typeinfo>

// A page object of one of nine kinds. There is no kind field: consumers compare
// the exact dynamic class of GetClassType() (typeid) and cast down; a kind a
// consumer does not handle is skipped.
class VXPBase
{
public:
    VXPBase() = default;
    virtual ~VXPBase() = default;

    // The object itself, typed as its own kind by each override.
    virtual VXPBase* GetClassType() = 0;
    // A new object of the same kind; the caller owns it.
    virtual VXPBase* clone() const = 0;

protected:
    // Copies go through clone(), which decides per kind what is deep and what
    // is shared; a slicing copy of the base would bypass that.
    VXPBase(const VXPBase&) = default;
    VXPBase& operator=(const VXPBase&) = default;
};

// The object as kind T when its exact class is T (never a class derived from
// T); null otherwise, and for a null object.
template <typename T>
T* PageObjectAs(VXPBase* pObject)
{
    if (!pObject)
        return nullptr;
    VXPBase* pSelf = pObject->GetClassType();
    return pSelf && typeid(*pSelf) == typeid(T) ? static_cast<T*>(pSelf) : nullptr;
}

using VXPObjectList = CObjectArray<VXPBase*>;

// Appends to target a clone of every non-null entry that source holds when the
// call starts, so appending a list to itself clones each original entry once.
void appendObjects(const VXPObjectList& source, VXPObjectList& target);

// Empties target with its removeAll (deleting its elements when it owns them),
// then appends clones of source's entries.
void cloneObjects(const VXPObjectList& source, VXPObjectList& target);

// The owning child list of a container. Copying a container copies its
// properties, never its children: the copy's list starts empty and owning, and
// each kind's clone() decides whether to fill it with clones. A borrowed view
// of the children is a plain VXPObjectList copy, which never owns.
class VXPChildList : public VXPObjectList
{
public:
    VXPChildList() = default;
    VXPChildList(const VXPChildList&) : VXPObjectList() {}
    VXPChildList& operator=(const VXPChildList&) = delete;
};

// Cells and columns store their integral properties in 32 bits (the twips
// and pixels they hold fit easily): a long report keeps about a million of
// them. Wider values saturate.
inline qint32 StoreLong(long lValue)
{
    return static_cast<qint32>(std::clamp<long>(lValue, INT32_MIN, INT32_MAX));
}

// A colour is a bit pattern, 0xBBGGRR with a presence or alpha byte on top
// (a filled template background, a result style): its low 32 bits are kept.
// Saturating would turn such a colour into white.
inline quint32 StoreColor(unsigned long ulColor)
{
    return static_cast<quint32>(ulColor);
}
