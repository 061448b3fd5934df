#pragma once
// The three style lists of a result, with a look-up by ID.

#include "CStyle.h"
#include "OwnedList.h"

#include <unordered_map>

// An owning list of styles. FindById gives the first style in list order with
// that ID, through an index that follows appends made between look-ups (the
// pager appends derived styles while it measures) and is rebuilt when the list
// shrinks or its last indexed element changes. A style's ID is set before it
// joins the list and not changed afterwards; the list is emptied with DeleteAll.
template <typename T>
class StyleList : public OwnedList<T>
{
public:
    T* FindById(const std::string& strId) const
    {
        Refresh();
        const auto it = m_index.find(strId);
        return it == m_index.end() ? nullptr : this->at(it->second);
    }

    void DeleteAll()
    {
        OwnedList<T>::DeleteAll();
        m_index.clear();
        m_nIndexed = 0;
    }

private:
    void Refresh() const
    {
        const int nSize = this->size();
        const bool bSameStart = m_nIndexed > 0 && m_nIndexed <= nSize && this->at(m_nIndexed - 1) == m_pLastIndexed;
        if (!bSameStart) {
            m_index.clear();
            m_nIndexed = 0;
        }
        for (; m_nIndexed < nSize; ++m_nIndexed) {
            const T* pStyle = this->at(m_nIndexed);
            if (pStyle)
                m_index.emplace(pStyle->getID(), m_nIndexed);   // keeps the first position of an ID
        }
        m_pLastIndexed = nSize > 0 ? this->at(nSize - 1) : nullptr;
    }

    mutable std::unordered_map<std::string, int> m_index;   // ID -> first position
    mutable int m_nIndexed = 0;                                // positions below are indexed
    mutable const T* m_pLastIndexed = nullptr;                 // element at m_nIndexed - 1
};

class CellStyles : public StyleList<CStyle>
{
};

class SheetStyles : public StyleList<CStyle>
{
};

class RowStyles : public StyleList<RowStyle>
{
};
