// Spreadsheet reading, .xlsx: the input gives the XML parts of a workbook, separated by two
// bytes 0x01 0x01: the first sheet, the shared strings, the styles and (optionally) the
// workbook. The harness packs them into a zip with the fixed relations and reads every sheet.
#include "FuzzSupport.h"
#include "SpreadsheetReader.h"

#include <archive.h>
#include <archive_entry.h>

#include <memory>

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

QByteArray zip(const QList<QPair<const char *, QByteArray>> &entries)
{
    std::unique_ptr<archive, int (*)(archive *)> a(archive_write_new(), archive_write_free);
    archive_write_set_format_zip(a.get());
    QByteArray out(entries.size() * 512 + 4096, '\0');
    for (const auto &e : entries)
        out.resize(out.size() + e.second.size() * 2);
    size_t used = 0;
    if (archive_write_open_memory(a.get(), out.data(), size_t(out.size()), &used) != ARCHIVE_OK)
        fuzz::Fail("archive_write_open_memory");
    for (const auto &e : entries) {
        std::unique_ptr<archive_entry, void (*)(archive_entry *)> en(archive_entry_new(), archive_entry_free);
        archive_entry_set_pathname(en.get(), e.first);
        archive_entry_set_filetype(en.get(), AE_IFREG);
        archive_entry_set_perm(en.get(), 0644);
        archive_entry_set_size(en.get(), e.second.size());
        archive_write_header(a.get(), en.get());
        archive_write_data(a.get(), e.second.constData(), size_t(e.second.size()));
    }
    archive_write_close(a.get());
    out.resize(qsizetype(used));
    return out;
}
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
    const QString file = fuzz::WriteScratch(zip(entries), "xlsx");
    fuzz::OnlyOwnExceptions([&] {
        SpreadsheetFile book(file);
        for (int i = 0; i < book.SheetNames().size() && i < 4; ++i)
            fuzz::OnlyOwnExceptions([&] { book.ReadSheet(i); });
    });
    return 0;
}
