#pragma once

#include <QByteArray>
#include <QCoreApplication>
#include <QJsonArray>
#include <QList>
#include <QString>
#include <QStringList>
#include <QVariantList>

namespace norvik::regist {

// A table as it leaves the tool: column keys (stable, for JSON), column headers (translated, for
// CSV) and rows of values in the order they are shown. Both front ends build one from what they
// show and write it through here, so that their files have one format.
struct ExportTable
{
    QStringList keys;
    QStringList headers;
    QList<QVariantList> rows;
};

class TableExport final
{
    Q_DECLARE_TR_FUNCTIONS(TableExport)

public:
    enum Format { Csv, Json };

    // RFC 4180: fields with a comma, quote, CR or LF quoted, quotes doubled; CRLF line ends.
    static QString csvField(const QString &text);
    static QString csv(const ExportTable &table);
    // An array of objects, one per row, keyed by the column keys; values keep their type.
    static QJsonArray json(const ExportTable &table);

    // The bytes of a file: CSV in UTF-8 after a byte order mark (so that spreadsheet programs
    // read non-ASCII names right), JSON in UTF-8, indented.
    static QByteArray fileBytes(const ExportTable &table, Format format);
    // The format a file name asks for: .json is JSON, anything else CSV.
    static Format formatForFile(const QString &fileName);
    // Writes the file whole or not at all. False with a translated reason in *error.
    static bool writeFile(const QString &fileName, const ExportTable &table, Format format,
                          QString *error);
};

} // namespace norvik::regist
