#pragma once
// The hyperlink and embedded-movie properties of a page cell or column.

#include <QSharedData>
#include <QSharedDataPointer>
#include <QString>

// Few templates use links, while a long report holds about a million cells:
// the texts live in one block that copies share and that is made only when a
// non-empty text is set.
class VXPLinkFields
{
public:
    QString getLink() const { return text(&Texts::strLink); }
    void setLink(const QString& strLink) { setText(&Texts::strLink, strLink); }
    QString getLinkAlias() const { return text(&Texts::strLinkAlias); }
    void setLinkAlias(const QString& strLinkAlias) { setText(&Texts::strLinkAlias, strLinkAlias); }
    QString getLinkSchemeId() const { return text(&Texts::strLinkSchemeId); }
    void setLinkSchemeId(const QString& strLinkSchemeId) { setText(&Texts::strLinkSchemeId, strLinkSchemeId); }
    QString getLinkSchemeName() const { return text(&Texts::strLinkSchemeName); }
    void setLinkSchemeName(const QString& strLinkSchemeName) { setText(&Texts::strLinkSchemeName, strLinkSchemeName); }
    short getLinkType() const { return m_nLinkType; }
    void setLinkType(short nLinkType) { m_nLinkType = nLinkType; }
    QString getLinkVariants() const { return text(&Texts::strLinkVariants); }
    void setLinkVariants(const QString& strLinkVariants) { setText(&Texts::strLinkVariants, strLinkVariants); }
    QString getLinkCommand() const { return text(&Texts::strLinkCommand); }
    void setLinkCommand(const QString& strLinkCommand) { setText(&Texts::strLinkCommand, strLinkCommand); }
    QString getLinkDisabledParams() const { return text(&Texts::strLinkDisabledParams); }
    void setLinkDisabledParams(const QString& strParams) { setText(&Texts::strLinkDisabledParams, strParams); }
    QString getSwfResURL() const { return text(&Texts::strSwfResURL); }
    void setSwfResURL(const QString& strSwfResURL) { setText(&Texts::strSwfResURL, strSwfResURL); }
    QString getSwfXML() const { return text(&Texts::strSwfXML); }
    void setSwfXML(const QString& strSwfXML) { setText(&Texts::strSwfXML, strSwfXML); }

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
    };

    QString text(QString Texts::*pMember) const { return m_pTexts ? m_pTexts.constData()->*pMember : QString(); }
    void setText(QString Texts::*pMember, const QString& strValue)
    {
        if (!m_pTexts) {
            if (strValue.isEmpty())
                return;
            m_pTexts = new Texts;
        }
        m_pTexts.data()->*pMember = strValue;   // data() detaches a shared block
    }

    QSharedDataPointer<Texts> m_pTexts;
    short m_nLinkType = 0;
};
