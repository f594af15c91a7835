#pragma once
// Old .xls books are read by libfreexl in a process of its own (the helper vexxls, built next to
// the program): a book that makes the library fault ends that process, never the program. Here the
// helper is started and its answer decoded, every length checked against what was received.
#include <QByteArrayView>
#include <QString>
#include <QStringList>
#include <optional>
#include <vector>

namespace sheetread {

// A cell as the library gives it: its type (xlswire::Cell*) and the value of that type; dates and
// times are texts in the library's form.
struct XlsCell
{
    quint32 Row = 0;
    quint16 Col = 0;
    quint8 Type = 0;
    qint32 Int = 0;
    double Double = 0;
    QString Text;
};

struct XlsSheetAnswer
{
    bool Readable = true; // false: the library could not select or measure the sheet
    quint32 Rows = 0;
    quint16 Cols = 0;
    std::vector<XlsCell> Cells; // in the order of rows, then columns; none past MaxRows
};

// Nothing when the answer is not exactly one well-formed answer of its kind.
std::optional<QStringList> decodeXlsNames(QByteArrayView answer);
std::optional<XlsSheetAnswer> decodeXlsSheet(QByteArrayView answer);

// The helper's path: next to the running program.
QString xlsHelperPath();

// Runs the helper with these arguments and returns what it wrote, when it ended by itself with
// status 0. A helper that cannot be found or started raises an error naming it; one that
// crashed or failed refuses the book (fileName) as unreadable.
QByteArray runXlsHelper(const QStringList &arguments, const QString &fileName);

} // namespace sheetread
