#pragma once
// The owning pointer lists of the result model.

#include <QVector>

// A vector of element pointers that owns its elements: destroying or clearing
// it deletes every non-null element (through its virtual destructor where the
// element has one). Not copyable, so no two lists ever own the same element.
template <typename T>
class OwnedList : public QVector<T*>
{
public:
    OwnedList() = default;
    OwnedList(const OwnedList&) = delete;
    OwnedList& operator=(const OwnedList&) = delete;
    virtual ~OwnedList() { DeleteAll(); }

    void DeleteAll()
    {
        for (T* p : *this)
            delete p;
        QVector<T*>::clear();
    }
};
