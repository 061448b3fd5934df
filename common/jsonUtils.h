#pragma once
// Typed readers of one member of a JSON object with a caller-given default.
// Their type rules decide which request forms a page may send: a number may
// come as a JSON number or as text, a flag as a boolean or as text but not as
// a number. A missing member, a wrong JSON type or unparsable text gives the
// default; a JSON number that is not whole or out of range gives 0.

#include <QJsonObject>
#include <QString>

#include <string>

QString ReadJsonQString(const QJsonObject& obj, std::string strName, const QString& strDefault);
int ReadJsonqint32(const QJsonObject& obj, std::string strName, const int& nDefault);
unsigned int ReadJsonquint32(const QJsonObject& obj, std::string strName, const unsigned int& nDefault);
long long ReadJsonqint64(const QJsonObject& obj, std::string strName, const long long& nDefault);
unsigned long long ReadJsonquint64(const QJsonObject& obj, std::string strName,
                                   const unsigned long long& nDefault);
bool ReadJsonbool(const QJsonObject& obj, std::string strName, const bool& bDefault);
double ReadJsondouble(const QJsonObject& obj, std::string strName, const double& dDefault);
