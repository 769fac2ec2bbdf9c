/*
 * Turns an ExportTable into CSV or JSON and writes it to disk. csv passes every header and text
 * cell through csvField, which first defuses formula-like text for spreadsheet readers and then
 * applies the quoting. json maps each row onto the column keys. fileBytes picks one of the two as
 * UTF-8, and writeFile puts those bytes through a QSaveFile, so an existing file is replaced only
 * once the whole content is written.
 */
#include "core/tableexport.h"

#include <QJsonDocument>
#include <QJsonObject>
#include <QJsonValue>
#include <QSaveFile>

namespace norvik::regist {

namespace {

// Only the first character counts. An empty string never starts a formula, so empty cells get no
// apostrophe.
bool startsAFormula(const QString &text)
{
    if (text.isEmpty())
        return false;
    const QChar first = text.at(0);
    return first == QLatin1Char('=') || first == QLatin1Char('+') || first == QLatin1Char('-')
            || first == QLatin1Char('@') || first == QLatin1Char('\t')
            || first == QLatin1Char('\r');
}

} // namespace

QString TableExport::csvField(const QString &input, Reader reader)
{
    // The apostrophe goes on before the quoting check, so a cell =a,b becomes '=a,b and is then
    // wrapped in quotes as a whole because of its comma.
    const QString text = reader == Reader::Spreadsheet && startsAFormula(input)
            ? QLatin1Char('\'') + input
            : input;
    if (!text.contains(QLatin1Char(',')) && !text.contains(QLatin1Char('"'))
        && !text.contains(QLatin1Char('\n')) && !text.contains(QLatin1Char('\r')))
        return text;
    QString quoted = text;
    quoted.replace(QLatin1String("\""), QLatin1String("\"\""));
    return QLatin1Char('"') + quoted + QLatin1Char('"');
}

QString TableExport::csv(const ExportTable &table, Reader reader)
{
    QStringList headers;
    for (const QString &header : table.headers)
        headers.append(csvField(header, reader));
    QString out = headers.join(QLatin1Char(',')) + QLatin1String("\r\n");
    for (const QVariantList &row : table.rows) {
        QStringList fields;
        for (const QVariant &value : row) {
            // A number cannot hold a formula, and -3 is to stay a number in the spreadsheet.
            const bool text = value.userType() == QMetaType::QString;
            fields.append(csvField(value.toString(), text ? reader : Reader::Script));
        }
        out += fields.join(QLatin1Char(',')) + QLatin1String("\r\n");
    }
    return out;
}

QJsonArray TableExport::json(const ExportTable &table)
{
    QJsonArray array;
    for (const QVariantList &row : table.rows) {
        QJsonObject object;
        // Stops at the shorter of keys and row: cells beyond the last key are dropped, and a short
        // row gives an object with fewer members.
        for (int c = 0; c < table.keys.size() && c < row.size(); ++c)
            object.insert(table.keys.at(c), QJsonValue::fromVariant(row.at(c)));
        array.append(object);
    }
    return array;
}

QByteArray TableExport::fileBytes(const ExportTable &table, Format format)
{
    if (format == Json)
        return QJsonDocument(json(table)).toJson(QJsonDocument::Indented);
    return QByteArray("\xEF\xBB\xBF") + csv(table, Reader::Spreadsheet).toUtf8();
}

TableExport::Format TableExport::formatForFile(const QString &fileName)
{
    return fileName.endsWith(QLatin1String(".json"), Qt::CaseInsensitive) ? Json : Csv;
}

bool TableExport::writeFile(const QString &fileName, const ExportTable &table, Format format,
                            QString *error)
{
    QSaveFile file(fileName);
    if (!file.open(QIODevice::WriteOnly)) {
        *error = tr("%1 cannot be written: %2").arg(fileName, file.errorString());
        return false;
    }
    const QByteArray bytes = fileBytes(table, format);
    // A short write or a failed commit leaves the target file as it was, because the content only
    // replaces it on commit.
    if (file.write(bytes) != bytes.size() || !file.commit()) {
        *error = tr("%1 cannot be written: %2").arg(fileName, file.errorString());
        return false;
    }
    return true;
}

} // namespace norvik::regist
