#include "PrintObject/XmlText.h"

#include <QXmlStreamWriter>

void StartIndentedDocument(QXmlStreamWriter& writer)
{
    // Formatting switches on after the declaration: it would start the text
    // with a line break, and a document may not begin with blanks.
    writer.setAutoFormatting(false);
    writer.writeProcessingInstruction(QStringLiteral("xml"), QStringLiteral("version=\"1.0\" encoding=\"UTF-8\""));
    writer.setAutoFormatting(true);
    writer.setAutoFormattingIndent(4);
}
