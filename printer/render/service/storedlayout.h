#pragma once
// The edited-object layout of the current template, as the transformer
// applies it to page objects before they become print objects.

#include <QDomDocument>
#include <QString>

// Keeps globalData's position XML loaded from the task store. A template
// without a stored layout would otherwise cost one store read per page and
// per paint; the answer is remembered for the template key until Forget.
class StoredLayout
{
public:
    // The layout text of the current template (keyTempleta), read from the
    // default store into globalData.positionXml while that is empty; empty
    // when there is none or the store cannot be read.
    static QString Current();

    // Called after the layout of a template was saved to the store, so that
    // the next Current reads it again.
    static void Forget();
};

// A layout text parsed once for a paint run. Qt's DOM nodes may be used by
// one thread at a time, so a copy holds nodes of its own: each thread of a
// run takes its copy, made before the run.
class ParsedLayout
{
public:
    ParsedLayout() = default;
    // A text that is empty or no XML gives no layout.
    explicit ParsedLayout(const QString& strXml);
    // The current template's layout (StoredLayout::Current).
    static ParsedLayout Current();
    ParsedLayout(const ParsedLayout& other);
    ParsedLayout& operator=(const ParsedLayout& other);
    // A moved layout's nodes go with it; the one moved from is not used again.
    ParsedLayout(ParsedLayout&&) = default;
    ParsedLayout& operator=(ParsedLayout&&) = default;

    bool isEmpty() const { return m_document.isNull(); }
    // The children of its root are the layout's elements.
    const QDomDocument& document() const { return m_document; }

private:
    QDomDocument m_document;
};
