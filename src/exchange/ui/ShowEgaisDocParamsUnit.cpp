#include "ShowEgaisDocParamsUnit.h"

#include "DMQueries.h"
#include "FileExecute.h"
#include "ImportInvoicesJournal.h"
#include "InterfaceNavigateUnit.h"
#include "KnownForms.h"
#include "zvCursorUnit.h"
#include "zvFiles.h"
#include "zvFormSaver.h"
#include "zvShowHintUnit.h"

#include <QDesktopServices>
#include <QFile>
#include <QFileInfo>
#include <QGridLayout>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QUrl>
#include <QVBoxLayout>

namespace {
const QString kBrowserForm = QStringLiteral("TMyWebBrowserForm");
} // namespace

std::function<void(const QString &, const QString &)> TShowEgaisDocParamsForm::OpenFile =
    [](const QString &file, const QString &folder) { FileExecute(file, QString(), folder); };
std::function<void(const QString &)> TShowEgaisDocParamsForm::OpenUrl = [](const QString &url) {
    QDesktopServices::openUrl(QUrl(url));
};

TShowEgaisDocParamsForm::TShowEgaisDocParamsForm(QWidget *parent)
    : QDialog(parent, Qt::Dialog | Qt::WindowStaysOnTopHint)
{
    setObjectName(QStringLiteral("ShowEgaisDocParamsForm"));
    setAttribute(Qt::WA_DeleteOnClose);
    setWindowTitle(QStringLiteral("Параметры ЕГАИС для расходного документа"));
    LabInvoiceInfo = new QLabel(QStringLiteral("Накладная:"), this);
    LabInvoiceInfo->setObjectName(QStringLiteral("LabInvoiceInfo"));
    LabInvoiceInfo->setWordWrap(true);
    auto edit = [this](const char *name) {
        auto *e = new QLineEdit(this);
        e->setObjectName(QString::fromLatin1(name));
        e->setReadOnly(true);
        return e;
    };
    EditSIGN = edit("EditSIGN");
    EditURL = edit("EditURL");
    auto button = [this](const char *name, const QString &caption) {
        auto *b = new QPushButton(caption, this);
        b->setObjectName(QString::fromLatin1(name));
        return b;
    };
    ButtonShowData = button("ButtonShowData", QStringLiteral("Исходные данные"));
    ButtonBrowser = button("ButtonBrowser", QStringLiteral("Открыть в браузере"));
    ButtonBrowserInner = button("ButtonBrowserInner", QStringLiteral("Открыть во внутр. браузере"));
    ButtonBrowserInner->setVisible(!FindKnownForm(kBrowserForm).isEmpty());

    auto *fields = new QGridLayout;
    fields->addWidget(new QLabel(QStringLiteral("подпись"), this), 0, 0);
    fields->addWidget(EditSIGN, 0, 1);
    fields->addWidget(new QLabel(QStringLiteral("url-адрес"), this), 1, 0);
    fields->addWidget(EditURL, 1, 1);
    auto *buttons = new QHBoxLayout;
    buttons->addWidget(ButtonShowData);
    buttons->addStretch();
    buttons->addWidget(ButtonBrowser);
    buttons->addWidget(ButtonBrowserInner);
    auto *layout = new QVBoxLayout(this);
    layout->addWidget(LabInvoiceInfo);
    layout->addLayout(fields);
    layout->addLayout(buttons);
    layout->addStretch();
    connect(ButtonShowData, &QPushButton::clicked, this, &TShowEgaisDocParamsForm::ButtonShowDataClick);
    connect(ButtonBrowser, &QPushButton::clicked, this, &TShowEgaisDocParamsForm::ButtonBrowserClick);
    connect(ButtonBrowserInner, &QPushButton::clicked, this, &TShowEgaisDocParamsForm::ButtonBrowserInnerClick);
    new TzvFormSaver(this);
    resize(560, 190);
    SetID_INVOICE(0);
}

void TShowEgaisDocParamsForm::SetID_INVOICE(qint64 ID)
{
    TWaitCursor wait;
    FParams = ID != 0 && DM() ? LoadEgaisDocParams(DM(), ID) : TEgaisDocParams();
    LabInvoiceInfo->setText(FParams.Info);
    EditSIGN->setText(FParams.Sign);
    EditURL->setText(FParams.Url);
    EditURL->setCursorPosition(0);
    EditSIGN->setCursorPosition(0);
    ButtonShowData->setEnabled(FParams.ID != 0 && FParams.HasPackData);
    const bool url = FParams.ID != 0 && !FParams.Url.isEmpty();
    ButtonBrowser->setEnabled(url);
    ButtonBrowserInner->setEnabled(url);
}

void TShowEgaisDocParamsForm::ButtonShowDataClick()
{
    const QByteArray pack = LoadEgaisDocPack(DM(), FParams.ID, InvoiceType);
    if (pack.isEmpty()) {
        CreateHintW(QStringLiteral("Исходных данных нет"));
        return;
    }
    const QString file = WritePackFile(pack);
    if (file.isEmpty())
        return;
    FLastPackFile = file;
    OpenFile(file, QFileInfo(file).absolutePath());
}

bool TShowEgaisDocParamsForm::checkUrl()
{
    const QString url = EditURL->text();
    if (url.isEmpty()) {
        CreateHintW(QStringLiteral("Ссылка пуста"));
        return false;
    }
    if (!EgaisBrowsableUrl(url)) {
        CreateHintW(QStringLiteral("Недопустимая ссылка: ") + url);
        return false;
    }
    return true;
}

void TShowEgaisDocParamsForm::ButtonBrowserClick()
{
    if (checkUrl())
        OpenUrl(EditURL->text().trimmed());
}

void TShowEgaisDocParamsForm::ButtonBrowserInnerClick()
{
    if (!checkUrl())
        return;
    QWidget *w = CreateKnownForm(kBrowserForm, nullptr, true);
    if (auto *n = dynamic_cast<IInterfaceNavigate *>(w)) {
        w->show();
        n->Navigate(EditURL->text().trimmed());
    }
}

void ShowEgaisDocParamsWindow(qint64 ID, int InvoiceType)
{
    auto *f = new TShowEgaisDocParamsForm();
    f->InvoiceType = InvoiceType;
    f->SetID_INVOICE(ID);
    f->show();
}
