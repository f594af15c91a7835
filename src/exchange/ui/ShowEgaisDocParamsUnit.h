#pragma once
// "Параметры ЕГАИС для расходного документа": what the EGAIS transport module answered for one
// document — the invoice summary, the signature and address of the receipt's cheque, and the
// stored source packet. Setting ID_INVOICE loads the window (an invoice without an
// OUT_INVOICES_EGAIS row leaves it empty with every button disabled). "Исходные данные" writes
// the packet to a new owner-only "tmp_pack_*.zip" in the temporary packing folder and opens it;
// the browser buttons open only "http" and "https" addresses ("Недопустимая ссылка: " + the
// address otherwise). The inner browser button is shown only while the embedded browser window
// is part of the program. A dialog-style window that stays on top, restores its position and
// frees itself when closed.
#include "EgaisDocParams.h"

#include <QDialog>
#include <functional>

class QLabel;
class QLineEdit;
class QPushButton;

class TShowEgaisDocParamsForm : public QDialog
{
    Q_OBJECT
public:
    explicit TShowEgaisDocParamsForm(QWidget *parent = nullptr);

    qint64 ID_INVOICE() const { return FParams.ID; }
    void SetID_INVOICE(qint64 ID);
    // 0 incoming, 1 outgoing: the table "Исходные данные" reads.
    int InvoiceType = 1;

    QLabel *LabInvoiceInfo = nullptr;
    QLineEdit *EditSIGN = nullptr;
    QLineEdit *EditURL = nullptr;
    QPushButton *ButtonShowData = nullptr;
    QPushButton *ButtonBrowser = nullptr;
    QPushButton *ButtonBrowserInner = nullptr;

    // How a file and an address are opened (tests replace them): the shell helper and the
    // desktop's default handler.
    static std::function<void(const QString &file, const QString &folder)> OpenFile;
    static std::function<void(const QString &url)> OpenUrl;

    void ButtonShowDataClick();
    void ButtonBrowserClick();
    void ButtonBrowserInnerClick();
    // The file the last "Исходные данные" wrote.
    QString LastPackFile() const { return FLastPackFile; }

private:
    bool checkUrl();
    TEgaisDocParams FParams;
    QString FLastPackFile;
};

// Opens the window for an invoice (the installed ShowEgaisDocParams hook).
void ShowEgaisDocParamsWindow(qint64 ID, int InvoiceType);
