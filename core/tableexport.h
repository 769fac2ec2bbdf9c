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
    // Who reads the CSV. AP names come from the devices, and a spreadsheet program runs a cell that
    // begins with = + - @, a tab or a carriage return as a formula: for a spreadsheet such a text
    // cell gets a leading apostrophe, which the program hides and which keeps the text a text.
    // Scripts get the values as they are.
    enum class Reader { Script, Spreadsheet };

    // RFC 4180: fields with a comma, quote, CR or LF quoted, quotes doubled; CRLF line ends.
    static QString csvField(const QString &text, Reader reader = Reader::Script);
    // Text cells (and the headers) as csvField says for reader; numbers and empty cells as they
    // are.
    static QString csv(const ExportTable &table, Reader reader = Reader::Script);
    // An array of objects, one per row, keyed by the column keys; values keep their type.
    static QJsonArray json(const ExportTable &table);

    // The bytes of a file: CSV for a spreadsheet in UTF-8 after a byte order mark (so that
    // spreadsheet programs read non-ASCII names right), JSON in UTF-8, indented, values unchanged.
    static QByteArray fileBytes(const ExportTable &table, Format format);
    // The format a file name asks for: .json is JSON, anything else CSV.
    static Format formatForFile(const QString &fileName);
    // Writes the file whole or not at all. False with a translated reason in *error.
    static bool writeFile(const QString &fileName, const ExportTable &table, Format format,
                          QString *error);
};

} // namespace norvik::regist
