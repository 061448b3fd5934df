#pragma once
// The one list type through which the models hold their children.

#include <QVector>

// A vector of element pointers plus a flag saying whether the list owns them.
// An owning list deletes its elements in removeAll() and on destruction; a
// borrowing list only forgets them. Several lists may hold the same pointers,
// at most one of them owning.
//
// Callers reach the vector directly (append, size, at, iteration).
template <typename T>
class CObjectArray
{
public:
    CObjectArray() = default;

    // A copy borrows: it holds the same pointers but never owns them, so
    // destroying the copy cannot delete elements the original still holds.
    CObjectArray(const CObjectArray& other) : m_Items(other.m_Items), m_bAutoDelete(false) {}

    // Assigning over a list does not delete what it held before; the list
    // borrows the new pointers.
    CObjectArray& operator=(const CObjectArray& other)
    {
        if (this != &other) {
            m_Items = other.m_Items;
            m_bAutoDelete = false;
        }
        return *this;
    }

    // Virtual so that a class built on the list (a paper that is its own
    // object list) is destroyed whole through a pointer to any of its bases.
    virtual ~CObjectArray() { CObjectArray::removeAll(); }

    // Deletes the non-null elements in index order when the list owns them,
    // then empties the vector (its capacity stays). The flag is not touched.
    virtual void removeAll()
    {
        if (m_bAutoDelete) {
            for (int i = 0; i < m_Items.size(); ++i) {
                T p = m_Items.at(i);
                if (p)
                    delete p;
            }
        }
        m_Items.resize(0);
    }

    bool getAutoDelete() const { return m_bAutoDelete; }
    void setAutoDelete(bool bAutoDelete) { m_bAutoDelete = bAutoDelete; }

    QVector<T> m_Items;          // element pointers in list order; an entry may be null
    bool m_bAutoDelete = true;   // true: the list owns its elements
};
