#pragma once
// Typed readers of DOM attributes and child elements, with caller-given defaults.

#include <QString>

#include <string>

class QDomDocument;
class QDomElement;
class QDomNode;
class QXmlStreamReader;

// Two families with different rules:
// - attribute readers: a missing attribute gives the default, and for every
//   type but text so does an empty one; text that does not convert gives 0;
// - cursor readers: consume the current child node when it is the expected
//   element and step to its next sibling, otherwise give the default and stay.
// Nothing here logs or changes the document.
class CXmlUtils
{
public:
    CXmlUtils() = delete;

    static QString getAttributteString(const QDomElement& element, const QString& strName, const QString& strDefault);
    static short getAttributteShort(const QDomElement& element, const QString& strName, short nDefault);
    static int getAttributteInt(const QDomElement& element, const QString& strName, int nDefault);
    static long getAttributteLong(const QDomElement& element, const QString& strName, long nDefault);
    static float getAttributteFloat(const QDomElement& element, const QString& strName, float fDefault);
    // False exactly for "0" (blanks around it allowed); "false" is true.
    static bool getAttributteBool(const QDomElement& element, const QString& strName, bool bDefault);

    static QString ReadNodeFormQString(QDomNode& node, const QString& strTag, const QString& strDefault);
    static std::string ReadNodeFormString(QDomNode& node, const QString& strTag, const std::string& strDefault);
    // True for a base-10 integer other than 0; "true" and the empty text are false.
    static bool ReadNodeFormBoolean(QDomNode& node, const QString& strTag, bool bDefault);
    static short ReadNodeFormShort(QDomNode& node, const QString& strTag, short nDefault);
    static int ReadNodeFormInt(QDomNode& node, const QString& strTag, int nDefault);
    static long ReadNodeFormLong(QDomNode& node, const QString& strTag, long nDefault);
    static float ReadNodeFormFloat(QDomNode& node, const QString& strTag, float fDefault);
    static double ReadNodeFormDouble(QDomNode& node, const QString& strTag, double dDefault);

    // All text and CDATA below element, joined in document order. Walks the
    // tree without recursion, so a deeply nested document cannot exhaust the stack.
    static QString ElementText(const QDomElement& element);

    // Parses template text into doc. Qt's DOM parser recurses once per
    // nesting level and overflows the stack on a hostile, deeply nested
    // document, so the text is first walked with the (non-recursive) stream
    // reader and refused beyond kMaxDocumentDepth levels. False with strError
    // set when the text is too deep or not well-formed.
    static bool ParseDocument(const QString& strText, QDomDocument& doc, QString& strError);
    // Reads the text from reader and refuses it, with strError, when it nests
    // deeper than kMaxDocumentDepth levels. Stops without refusing at the
    // first syntax error (reader.hasError()), which the caller reports.
    static bool CheckNesting(QXmlStreamReader& reader, QString& strError);
    static constexpr int kMaxDocumentDepth = 256;
};
