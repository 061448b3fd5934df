#pragma once
// Template objects from XML, and property maps and fillers of page objects, so that tests can compare whole
// objects and whole page trees.

#include "model/VXReport/VXRReport/CVXObject.h"
#include "model/pages/VXPages.h"

#include <QMap>
#include <QString>
#include <QStringList>
#include <memory>

namespace PageTest {

using PropertyMap = QMap<QString, QString>;

// A template object read from one "O" element, as the template readers make
// it; null when the text is no XML.
std::unique_ptr<CVXObject> ReadObject(const QString& strXml);

// Every property of an object as text, by property name; the picture and the
// image by address.
PropertyMap Describe(const VXPObject& o);
PropertyMap Describe(const VXPCol& o);
PropertyMap Describe(const VXPPicture& o);
PropertyMap Describe(const VXPTable& o);
PropertyMap Describe(const VXPHeader& o);
PropertyMap Describe(const VXPBk& o);
PropertyMap Describe(const VXPAdjust& o);
PropertyMap Describe(const VXPRemark& o);
PropertyMap Describe(const VXPPage& o);

// "key: actual != expected" for every key where the maps differ, so that a
// failing comparison names the property.
QStringList Differences(const PropertyMap& actual, const PropertyMap& expected);

// The exact kind, from the class of GetClassType().
QString KindName(VXPBase* pObject);

// A whole tree, depth first: one line per object with its kind and
// properties. Two trees with equal lines are equal in every property.
QStringList DescribeTree(VXPBase* pObject);

// Sets every property to a value that differs from its default.
void FillAll(VXPObject& o);
void FillAll(VXPCol& o);
void FillAll(VXPPicture& o);
void FillAll(VXPTable& o);
void FillAll(VXPHeader& o);
void FillAll(VXPBk& o);
void FillAll(VXPAdjust& o);
void FillAll(VXPRemark& o);

}  // namespace PageTest
