#pragma once
// The book template model (.bok): fixed papers, each with its paper settings,
// template objects and variables.

#include "model/CObjectArray.h"
#include "model/VXReport/VXRReport/CVXObject.h"
#include "model/VXReport/VXRReport/GlobalVariant.h"

#include <QString>

class CVXPaper;
class QDomDocument;
class QDomElement;

// One paper; it is itself the owning list of its template objects.
class CBOKPaper : public CVXObjects
{
public:
    CBOKPaper();
    ~CBOKPaper() override;
    CBOKPaper(const CBOKPaper&) = delete;
    CBOKPaper& operator=(const CBOKPaper&) = delete;

    // Reads one "Paper" element; false only for a null element.
    bool readXML(QDomElement& element);

    CVXObjects* getObjects() { return this; }
    CVXPaper* getVXPaper() const { return m_pVXPaper; }
    // Appending a record hands its ownership to the paper.
    CObjectArray<GlobalVariant*>* getVariants() { return &m_Variants; }
    // First variant whose name equals strName ignoring case, or null.
    GlobalVariant* getVariant(const QString& strName) const;
    QString getVariantsText() const { return m_strVariantsText; }

private:
    void readObjects(const QDomElement& element);
    void readReport(const QDomElement& element);
    // "name=value;name=value": parts without "=" or starting with it are skipped.
    void readVariants(const QDomElement& element);

    CVXPaper* m_pVXPaper;                    // owned
    CObjectArray<GlobalVariant*> m_Variants; // owning
    QString m_strVariantsText;               // last "Variants" text, unsplit
};

// Owning list of papers.
class CBOKPapers : public CObjectArray<CBOKPaper*>
{
public:
    CBOKPapers() = default;
    ~CBOKPapers() override { CBOKPapers::removeAll(); }
    CBOKPapers(const CBOKPapers&) = delete;
    CBOKPapers& operator=(const CBOKPapers&) = delete;
    void removeAll() override { CObjectArray<CBOKPaper*>::removeAll(); }
};

class CVXBok : public CBOKPapers
{
public:
    CVXBok() = default;

    // Reads a document whose root is "Papers", one paper per "Paper" child.
    // True when the book holds at least one paper afterwards.
    bool readXML(QDomDocument& doc);
};
