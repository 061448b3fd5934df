#pragma once
// The text form shared by the paper and layout XML.

class QXmlStreamWriter;

// Writes the UTF-8 declaration and sets 4-space indentation for what follows.
// The stream writer keeps attributes in the order written, so the same
// settings give the same text in every run.
void StartIndentedDocument(QXmlStreamWriter& writer);
