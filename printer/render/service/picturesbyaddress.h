#pragma once
// The pictures a cached page gives by address, fetched before the page is
// transformed.

#include <QHash>
#include <QString>

class CMetaStructResMgr;
class QImage;
class VXPBase;
class VXPPage;
class VXPPicture;

// The resource manager fetches over the GUI thread's HTTP client and keeps
// its cache without a lock, so the GUI thread fetches a page's pictures
// before a worker transforms the page; the worker only looks them up here.
class PicturesByAddress
{
public:
    // Fetches, or finds in the manager's cache, every picture by address of
    // an object the transformer shows on the page. GUI thread only.
    static PicturesByAddress Fetch(VXPPage* pPage, CMetaStructResMgr& manager);

    // The picture fetched from the address; null when it failed or was not asked for.
    QImage* Find(const QString& strAddress) const { return m_images.value(strAddress); }

    // What an object's picture shows: its value, else its data; an address
    // when it begins with "http" in any case.
    static QString SourceOf(const VXPPicture& picture);
    static bool IsAddress(const QString& strSource);

private:
    // Walks the objects as the transformer's object pass does. A cell of a
    // table's column is shown as its column is: the transformer copies the
    // column's visibility into its cells before that pass.
    void FetchShown(VXPBase* pNode, const bool* pColumnVisible, CMetaStructResMgr& manager);

    QHash<QString, QImage*> m_images;   // lent by the manager, which keeps them for the process
};
