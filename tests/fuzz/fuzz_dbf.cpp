// DBF tables (dBase III/IV/5, FoxPro) into a dataset: any bytes either load or raise the
// program's own error; a table that loads keeps its rows' values within its fields. The same
// bytes also go through the import's direct text read and, as their own memo file, through
// the memo look-ups.
#include "DbfTable.h"
#include "FuzzSupport.h"
#include "MemDataSet.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t *data, size_t size)
{
    fuzz::Init();
    fuzz::ForgetUi();
    const QByteArray bytes = fuzz::Bytes(data, size);
    MemDataSet ds;
    if (!fuzz::OnlyOwnExceptions([&] { DbfTable::ReadBytes(bytes, ds); }))
        return 0;
    // Every value reads back as text without leaving the row.
    for (ds.First(); !ds.Eof(); ds.Next())
        for (int i = 0; i < ds.FieldCount(); ++i)
            fuzz::OnlyOwnExceptions([&] { (void)ds.Fields(i)->AsString(); });

    fuzz::OnlyOwnExceptions([&] {
        const DbfTable::Header h = DbfTable::ParseHeader(bytes.constData(), bytes.size(), true);
        if (h.HasMemo()) {
            // The table's memo blocks looked up in the same bytes taken as the memo file.
            DbfTable::ReadExtras extras;
            extras.Memo = bytes;
            MemDataSet withMemo;
            DbfTable::ReadBytes(bytes, withMemo, &extras);
            return;
        }
        MemDataSet texts;
        texts.GetFieldDefs().Add(QStringLiteral("N"), ftInteger);
        int n = 0;
        for (const DbfTable::Column &c : h.Columns)
            if (c.FieldType != ftUnknown)
                texts.GetFieldDefs().Add(QStringLiteral("F%1").arg(n++), ftString, c.FieldType == ftString ? c.Length : 100);
        texts.CreateDataSet();
        DbfTable::ReadBytesAsText(bytes, h, texts, 1, true);
        // The direct read shows the texts of the typed values: the same rows, and each value's
        // text (a null as empty).
        if (texts.RecordCount() != ds.RecordCount() || texts.FieldCount() != ds.FieldCount() + 1)
            fuzz::Fail("the direct text read has other rows or fields than the typed read");
        for (ds.First(), texts.First(); !ds.Eof(); ds.Next(), texts.Next())
            for (int i = 0; i < ds.FieldCount(); ++i) {
                const Variant v = ds.Fields(i)->Value();
                const QString typed = v.isNullOrEmpty() ? QString() : v.toString();
                const QString text = texts.Fields(i + 1)->AsString();
                if (text != typed)
                    fuzz::Fail("a direct text differs from the typed value's text", typed + QStringLiteral(" / ") + text);
            }
    });
    return 0;
}
