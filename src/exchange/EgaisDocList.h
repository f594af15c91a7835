#pragma once
// The documents waiting in the EGAIS transport module, listed without importing anything: one
// record per child of the module's list ("url" elements with their downloaded document and the
// header values read from it by kind; other elements as "Тэг: name = text"), the deletion of a
// document from the module, the whole list saved as one zip ("list.cds", "url.xml" and every
// document under its stored name) and a saved list loaded back from a .cds or .zip file.
//
// Names of documents in a zip come from the module's addresses through egais::StoredFileName:
// a plain name, never a path. A loaded .zip has only its "list.cds" read, into memory, at most
// 200 MB unpacked; anything else is refused with "Файл <name> не является списком документов
// ЕГАИС". Problems are alerts with the texts of the window; what was posted before an error stays.
#include "MemDataSet.h"

#include <QByteArray>
#include <QString>

class TEgaisTransport;
class TMyWait;

class TEgaisDocList
{
public:
    explicit TEgaisDocList(TEgaisTransport &transport);

    MemDataSet CDS;

    // The empty dataset of the list's fields, open.
    void CreateDataSet();
    // Reads the module's list and every document; false after an alert.
    bool Refresh(TMyWait *wait = nullptr);
    // The header values of a document by the kind its address names (fills the current record).
    static void FillValues(DataSet &cds, const QString &url, const QByteArray &data);
    // Deletes the current document from the module after the question; true when removed.
    bool DeleteCurrent();
    // The zip of the whole list (a fresh read of the module); empty after an alert.
    QByteArray BuildZip();
    // BuildZip written to the file (an existing file replaced); false after an alert.
    bool SaveZip(const QString &fileName);
    // A saved dataset (.cds) or a zip holding "list.cds"; false after an alert.
    bool LoadFile(const QString &fileName);
    // The current record's document as text (empty without an address or data).
    QString CurrentXml() const;

    // Largest "list.cds" a zip may unpack to.
    static constexpr qint64 MaxListBytes = 200LL * 1024 * 1024;

private:
    TEgaisTransport &FTransport;
    // The list read and checked; false after the alert.
    bool readList(QByteArray &bytes, class QDomDocument &doc);
};
