// Spreadsheet reading, .xlsx: the input gives the XML parts of a workbook, separated by two
// bytes 0x01 0x01: the first sheet, the shared strings, the styles and (optionally) the
// workbook. The harness packs them into a zip with the fixed relations and reads every sheet.
#include "FuzzSupport.h"
#include "SpreadsheetReader.h"

namespace {
const char *const kRels =
    "<?xml version=\"1.0\" encoding=\"UTF-8\"?>"
    "<Relationships xmlns=\"http://schemas.openxmlformats.org/package/2006/relationships\">"
    "<Relationship Id=\"rId1\" Type=\"http://schemas.openxmlformats.org/officeDocument/2006/relationships/worksheet\" "
    "Target=\"worksheets/sheet1.xml\"/>"
    "<Relationship Id=\"rId2\" Type=\"http://schemas.openxmlformats.org/officeDocument/2006/relationships/worksheet\" "
    "Target=\"worksheets/sheet1.xml\"/></Relationships>";
const char *const kWorkbook =
    "<?xml version=\"1.0\" encoding=\"UTF-8\"?>"
    "<workbook xmlns=\"http://schemas.openxmlformats.org/spreadsheetml/2006/main\" "
    "xmlns:r=\"http://schemas.openxmlformats.org/officeDocument/2006/relationships\">"
    "<sheets><sheet name=\"Лист1\" sheetId=\"1\" r:id=\"rId1\"/></sheets></workbook>";
} // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t *data, size_t size)
{
    fuzz::Init();
    fuzz::ForgetUi();
    const QList<QByteArray> p = fuzz::SplitParts(fuzz::Bytes(data, size));
    QList<QPair<const char *, QByteArray>> entries{
        {"[Content_Types].xml", QByteArray("<?xml version=\"1.0\"?><Types/>")},
        {"xl/_rels/workbook.xml.rels", QByteArray(kRels)},
        {"xl/workbook.xml", p.size() > 3 && !p[3].isEmpty() ? p[3] : QByteArray(kWorkbook)},
        {"xl/worksheets/sheet1.xml", p.value(0)},
    };
    if (p.size() > 1)
        entries.append({"xl/sharedStrings.xml", p[1]});
    if (p.size() > 2)
        entries.append({"xl/styles.xml", p[2]});
    const QString file = fuzz::WriteScratch(fuzz::Zip(entries), "xlsx");
    fuzz::OnlyOwnExceptions([&] {
        SpreadsheetFile book(file);
        for (int i = 0; i < book.SheetNames().size() && i < 4; ++i)
            fuzz::OnlyOwnExceptions([&] { book.ReadSheet(i); });
    });
    return 0;
}
