#pragma once
// The hyperlink and embedded-movie properties of a page cell or column.

#include <QSharedData>
#include <QSharedDataPointer>
#include <QString>

// Few templates use links, while a long report holds about a million cells:
// the texts live in one block that copies share and that is made only when a
// non-empty text or a link type is set.
class VXPLinkFields
{
public:
    QString getLink() const { return linkText(&Texts::strLink); }
    void setLink(const QString& strLink) { setLinkText(&Texts::strLink, strLink); }
    QString getLinkAlias() const { return linkText(&Texts::strLinkAlias); }
    void setLinkAlias(const QString& strLinkAlias) { setLinkText(&Texts::strLinkAlias, strLinkAlias); }
    QString getLinkSchemeId() const { return linkText(&Texts::strLinkSchemeId); }
    void setLinkSchemeId(const QString& strLinkSchemeId) { setLinkText(&Texts::strLinkSchemeId, strLinkSchemeId); }
    QString getLinkSchemeName() const { return linkText(&Texts::strLinkSchemeName); }
    void setLinkSchemeName(const QString& strLinkSchemeName) { setLinkText(&Texts::strLinkSchemeName, strLinkSchemeName); }
    short getLinkType() const { return m_pTexts ? m_pTexts->nLinkType : 0; }
    void setLinkType(short nLinkType);
    QString getLinkVariants() const { return linkText(&Texts::strLinkVariants); }
    void setLinkVariants(const QString& strLinkVariants) { setLinkText(&Texts::strLinkVariants, strLinkVariants); }
    QString getLinkCommand() const { return linkText(&Texts::strLinkCommand); }
    void setLinkCommand(const QString& strLinkCommand) { setLinkText(&Texts::strLinkCommand, strLinkCommand); }
    QString getLinkDisabledParams() const { return linkText(&Texts::strLinkDisabledParams); }
    void setLinkDisabledParams(const QString& strParams) { setLinkText(&Texts::strLinkDisabledParams, strParams); }
    QString getSwfResURL() const { return linkText(&Texts::strSwfResURL); }
    void setSwfResURL(const QString& strSwfResURL) { setLinkText(&Texts::strSwfResURL, strSwfResURL); }
    QString getSwfXML() const { return linkText(&Texts::strSwfXML); }
    void setSwfXML(const QString& strSwfXML) { setLinkText(&Texts::strSwfXML, strSwfXML); }

private:
    struct Texts : QSharedData
    {
        QString strLink;
        QString strLinkAlias;
        QString strLinkSchemeId;
        QString strLinkSchemeName;
        QString strLinkVariants;
        QString strLinkCommand;
        QString strLinkDisabledParams;
        QString strSwfResURL;
        QString strSwfXML;
        short nLinkType = 0;

        bool operator==(const Texts& other) const;
    };

    QString linkText(QString Texts::*pMember) const { return m_pTexts ? m_pTexts.constData()->*pMember : QString(); }
    void setLinkText(QString Texts::*pMember, const QString& strValue)
    {
        if (linkText(pMember) == strValue)
            return;   // an unchanged text leaves a shared block shared
        if (!m_pTexts)
            m_pTexts = new Texts;
        m_pTexts.data()->*pMember = strValue;   // data() detaches a shared block
    }

    friend class VXPStyleShare;

    QSharedDataPointer<Texts> m_pTexts;
};
