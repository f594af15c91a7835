/*
 * Turns one purchase request into a text table and hands it over as a file in a folder, as a mail
 * attachment, or both. DeliverPReq drives the rest: WritePReqFile makes the file, and subject and
 * body build the message from the same TPReqDelivery. The order of steps matters, because the path
 * written for the folder is kept and reused as the attachment.
 */
#include "PReqFileExport.h"

#include "AppIniFile.h"
#include "CheckMailParams.h"
#include "DataSet.h"
#include "Exceptions.h"
#include "Field.h"
#include "MailSendUnit.h"
#include "TableExportWriters.h"

#include <QDir>
#include <vector>

namespace {

// The file's columns: title and the line query's field.
const char *const kColumns[][2] = {
    {"Код", "PRICE_CODE"},          {"Наименование", "NAME1"}, {"Производитель", "NAME_PRODUCER1"},
    {"Страна", "NAME_COUNTRY1"},    {"Количество", "QUANTITY"}, {"Цена", "PRICE"},
    {"Сумма", "ROW_SUM"},           {"Срок годности", "SHELF_LIFE"}, {"Комментарий", "COMMENTS"},
};

const QString kNoMailParams = QStringLiteral(
    "Необходимо сначала указать параметры почты: окно «Укажите параметры эл.почты» (сервер SMTP и адрес отправителя)");

QString subject(const TPReqDelivery &d)
{
    // A number made up of spaces counts as missing: Number "  " with ID 57 gives "Заявка №57",
    // while " 12 " gives "Заявка №12".
    QString s = QStringLiteral("Заявка №") + (d.Number.trimmed().isEmpty() ? QString::number(d.ID) : d.Number.trimmed());
    if (!d.DateText.isEmpty())
        s += QStringLiteral(" от ") + d.DateText;
    return s;
}

QString body(const TPReqDelivery &d, int lines)
{
    // Starts from the subject line, so message and subject identify the request alike; a blank
    // comment adds no line.
    QString b = subject(d) + QStringLiteral(".\r\nСтрок в заявке: ") + QString::number(lines) + QStringLiteral(".\r\n");
    if (!d.Info.trimmed().isEmpty())
        b += QStringLiteral("Комментарий: ") + d.Info.trimmed() + QStringLiteral("\r\n");
    b += QStringLiteral("Заявка во вложении: ") + PReqFileName(d.ID) + QStringLiteral("\r\n");
    return b;
}

} // namespace

QString PReqFileName(qint64 id) { return QStringLiteral("Заявка ") + QString::number(id) + QStringLiteral(".csv"); }

void WritePReqFile(const QString &path, DataSet &lines)
{
    // Whole packages, money to the kopeck.
    for (const char *money : {"PRICE", "ROW_SUM"})
        if (Field *f = lines.FindField(QString::fromLatin1(money)))
            f->DisplayFormat = QStringLiteral("0.00");
    if (Field *f = lines.FindField(QStringLiteral("QUANTITY")))
        f->DisplayFormat = QStringLiteral("0");
    std::vector<TExportRow> rows;
    for (const auto &c : kColumns) {
        TExportRow r;
        r.Title = QString::fromUtf8(c[0]);
        r.FieldName = QString::fromLatin1(c[1]);
        // A missing column raises here, before the writer is called, so an existing file at path
        // is not replaced by an incomplete one.
        r.FieldRef = lines.FindField(r.FieldName);
        if (!r.FieldRef)
            throw Exception(QStringLiteral("В строках заявки нет поля ") + r.FieldName);
        rows.push_back(r);
    }
    WriteTableExport(path, rows, &lines, TExportFlags{}, -1, nullptr, false);
    lines.First();
}

void DeliverPReq(const TPReqDelivery &d, DataSet &lines)
{
    // The file first: sending again after a failed mail replaces it instead of mailing twice.
    QString file;
    if (!d.Folder.isEmpty()) {
        if (!QDir().mkpath(d.Folder))
            throw EInOutError(QStringLiteral("Не удалось создать папку для файлов заявок ") + d.Folder);
        file = QDir(d.Folder).filePath(PReqFileName(d.ID));
        WritePReqFile(file, lines);
    }
    // With neither folder nor address this returns quietly with nothing delivered, so the caller
    // has to check that a target exists.
    if (d.EMail.isEmpty())
        return;
    TAppIniFile *ini = GetAppIniFile();
    // Checked before the work file is made, so refused settings leave no new file in WorkFolder.
    if (!CheckMailParams(ini, cmpServer | cmpAddress))
        throw Exception(kNoMailParams);
    // Empty means no folder copy was made above. Unlike Folder, WorkFolder is not created here and
    // must already exist.
    if (file.isEmpty()) {
        file = QDir(d.WorkFolder).filePath(PReqFileName(d.ID));
        WritePReqFile(file, lines);
    }
    TEmailSender mail;
    mail.IniSetMain();
    mail.Address = d.EMail;
    mail.Subject = subject(d);
    mail.Body = body(d, lines.RecordCount());
    mail.AttachFileList = QStringList{file};
    if (!d.Pdf.isEmpty())
        mail.AttachFileList << d.Pdf;
    mail.SendMail();
}
