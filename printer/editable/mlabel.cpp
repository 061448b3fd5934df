/*
 * Implements the overlay label: it reports presses to the selection and breaks long text without
 * blanks again whenever its size changes. The broken text replaces the stored one, so each wrap
 * first removes the line feeds of the last.
 */
#include "editable/mlabel.h"

#include <QApplication>
#include <QFontMetrics>
#include <QMouseEvent>

MLabel::MLabel(const QString& text, QWidget* parent, Qt::WindowFlags flags)
    : QLabel(text, parent, flags), m_strText(text)
{
}

void MLabel::mousePressEvent(QMouseEvent* pEvent)
{
    emit mLabelMousPressEvent(this, QApplication::keyboardModifiers().testFlag(Qt::ControlModifier));
    // An ignored mouse event travels on to the parent widget.
    pEvent->ignore();
}

void MLabel::resizeEvent(QResizeEvent* pEvent)
{
    // A text with blanks is left to the label's own word wrapping.
    if (wordWrap() && !m_strText.contains(QLatin1Char(' ')))
        wrapData();
    QLabel::resizeEvent(pEvent);
}

void MLabel::wrapData()
{
    m_strText.remove(QLatin1Char('\n'));
    const QFontMetrics metrics(font());
    if (metrics.horizontalAdvance(m_strText) > width())
        m_strText = SpliteText(metrics, m_strText, width());
    setText(m_strText);
}

MLabel* createDragLabel(const QString& text, QWidget* parent)
{
    auto* pLabel = new MLabel(text, parent);
    // Plain text keeps a printed text that looks like markup from being rendered as rich text.
    pLabel->setTextFormat(Qt::PlainText);
    pLabel->setFrameShape(QFrame::Box);
    pLabel->setStyleSheet(QStringLiteral("border-width: 1px;border-style: dashed;border-color: rgb(50, 50, 50);"
                                         "background-color: transparent;"));
    pLabel->setSizePolicy(QSizePolicy::Expanding, QSizePolicy::Expanding);
    return pLabel;
}

QString SpliteText(const QFontMetrics& metrics, const QString& text, int width)
{
    if (text.isEmpty() || metrics.horizontalAdvance(text) <= width)
        return text;
    int nSum = 0;
    int nOverflow = -1;
    for (int i = 0; i < text.size(); ++i) {
        nSum += metrics.horizontalAdvance(text.at(i));
        // With characters 10 wide and a width of 35, the sum reaches 40 at index 3, so two
        // characters are kept: "ABCDEFG" becomes "AB", "CD" and "EFG".
        if (nSum >= width) {
            nOverflow = i;
            break;
        }
    }
    // The single advances can add up to less than the advance of the whole text.
    if (nOverflow < 0)
        return text;
    // The character before the overflowing one goes to the next line too.
    const int nKeep = nOverflow > 0 ? nOverflow - 1 : 0;
    // Keeping nothing would recurse on the same text without end, so a label too narrow for two
    // characters gets the rest unbroken.
    if (nKeep == 0)
        return text;
    return text.left(nKeep) + QLatin1Char('\n') + SpliteText(metrics, text.mid(nKeep), width);
}
