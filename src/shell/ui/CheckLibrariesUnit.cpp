/*
 * Shows the user whether a library works on this computer, with one window for OpenSSL and one for
 * the 7z reader of libarchive. The base form builds the widgets from a set of texts and turns the
 * outcome of LibraryLoaded() into a state, a status text and a colour; each derived form supplies
 * its texts and its own probe. A derived constructor ends with Start(), which runs the first
 * check, and the check button repeats it. RegisterLibraryChecks ties the windows to their actions.
 */
#include "CheckLibrariesUnit.h"

#include "Exceptions.h"
#include "KnownForms.h"
#include "RightsGate.h"
#include "VexBuildSettings.h"
#include "zvControls.h"
#include "zvShowHintUnit.h"

#include <QCheckBox>
#include <QDesktopServices>
#include <QHBoxLayout>
#include <QLabel>
#include <QPushButton>
#include <QUrl>
#include <QVBoxLayout>

#include <archive.h>
#include <openssl/ssl.h>

const char *const LibraryDownloadRefusal =
    "Загрузка библиотек недоступна в этой системе: библиотеки устанавливаются пакетами системы";

namespace {
const QString BrowserFormClass = QStringLiteral("TMyWebBrowserForm");
const QString RemoteSupportRefusal = QStringLiteral("Запуск программ удаленного администрирования недоступен в этой системе");

QString homePage() { return QStringLiteral(VEX_HOMEPAGE); }

// Keeps one window per form class: an open one is found by its meta-object and brought to the
// front, and a new one is built only when there is none. The pointer is tested again after
// creation because that step may leave it null.
template <class TForm>
void showOrCreate()
{
    QWidget *open = FindFormByClass(&TForm::staticMetaObject);
    if (!open)
        open = CreateFormWithWaitCursor([](QWidget *owner) -> QWidget * { return new TForm(owner); }, MainForm());
    if (open) {
        open->show();
        open->raise();
        open->activateWindow();
    }
}
} // namespace

TCheckLibraryForm::TCheckLibraryForm(const TTexts &Texts, QWidget *parent) : QWidget(parent), FTexts(Texts)
{
    // Closing destroys the form, so a pointer to it must not be kept past that. The next use of
    // the action then builds a new window, whose constructor checks the library afresh.
    setAttribute(Qt::WA_DeleteOnClose);
    setWindowTitle(FTexts.Caption);
    auto *lay = new QVBoxLayout(this);
    LabStatus = new QLabel(FTexts.StatusCaption, this);
    LabStatus->setObjectName(QStringLiteral("LabStatus"));
    LabStatus->setWordWrap(true);
    lay->addWidget(LabStatus);
    BtnCheckSSL = new QPushButton(FTexts.CheckCaption, this);
    BtnCheckSSL->setObjectName(QStringLiteral("BtnCheckSSL"));
    lay->addWidget(BtnCheckSSL);
    BtnDownloadSSLFromMySite = new QPushButton(QStringLiteral("Скачать необходимые библиотеки с нашего сайта\nв каталог программы"), this);
    BtnDownloadSSLFromMySite->setObjectName(QStringLiteral("BtnDownloadSSLFromMySite"));
    lay->addWidget(BtnDownloadSSLFromMySite);
    CheckLoadMSVCR120 = new QCheckBox(
        QStringLiteral("Скачать также библиотеку  msvcr120.dll (потребуется, если после загрузки основных библиотек появится ошибка)"), this);
    CheckLoadMSVCR120->setObjectName(QStringLiteral("CheckLoadMSVCR120"));
    CheckLoadMSVCR120->setVisible(false);
    lay->addWidget(CheckLoadMSVCR120);
    auto *site = new QHBoxLayout;
    BtnOpenMySiteInternal = new QPushButton(QStringLiteral("Внутренний браузер"), this);
    BtnOpenMySiteInternal->setObjectName(QStringLiteral("BtnOpenMySiteInternal"));
    BtnOpenMySiteExternal = new QPushButton(QStringLiteral("Внешний браузер"), this);
    BtnOpenMySiteExternal->setObjectName(QStringLiteral("BtnOpenMySiteExternal"));
    site->addWidget(BtnOpenMySiteInternal);
    site->addWidget(BtnOpenMySiteExternal);
    lay->addLayout(site);
    // With an empty home page there is nothing to open, so both browser buttons are hidden. The
    // internal one also needs the browser form's class to be registered among the known forms.
    const bool page = !homePage().isEmpty();
    BtnOpenMySiteExternal->setVisible(page);
    BtnOpenMySiteInternal->setVisible(page && !FindKnownForm(BrowserFormClass).isEmpty());
    Button1 = new QPushButton(QStringLiteral("Закрыть"), this);
    Button1->setObjectName(QStringLiteral("Button1"));
    lay->addWidget(Button1, 0, Qt::AlignRight);

    connect(BtnCheckSSL, &QPushButton::clicked, this, &TCheckLibraryForm::BtnCheckSSLClick);
    connect(BtnDownloadSSLFromMySite, &QPushButton::clicked, this, &TCheckLibraryForm::BtnDownloadClick);
    connect(Button1, &QPushButton::clicked, this, &QWidget::close);
    // The two parts are joined as they stand; the page paths given by both derived forms begin
    // with a slash.
    connect(BtnOpenMySiteExternal, &QPushButton::clicked, this,
            [this] { QDesktopServices::openUrl(QUrl(homePage() + FTexts.PagePath)); });
    connect(BtnOpenMySiteInternal, &QPushButton::clicked, this, [] { CreateKnownForm(BrowserFormClass, MainForm()); });
}

// Must be called from the derived constructor, not the base one: Check() reaches LibraryLoaded(),
// and during the base constructor a virtual call does not get to the derived class's probe.
void TCheckLibraryForm::Start()
{
    AdjustFormStyleToInterface(this);
    Check();
}

// Three outcomes: the probe answers true (Loaded), answers false (NotFound) or raises an Exception
// (Failed, with the message above the form's own problem text). Other exception types are not
// caught here and reach the caller. State, text and colour are set together in each branch, so
// they always agree.
TCheckLibraryForm::TCheckState TCheckLibraryForm::Check()
{
    QString color;
    try {
        if (LibraryLoaded()) {
            FState = TCheckState::Loaded;
            LabStatus->setText(FTexts.Loaded);
            color = QStringLiteral("navy");
        } else {
            FState = TCheckState::NotFound;
            LabStatus->setText(FTexts.NotFound);
            color = QStringLiteral("maroon");
        }
    } catch (const Exception &e) {
        FState = TCheckState::Failed;
        LabStatus->setText(QStringLiteral("Ошибка: ") + e.message() + QLatin1Char('\n') + FTexts.Problem);
        color = QStringLiteral("red");
    }
    LabStatus->setStyleSheet(QStringLiteral("color: %1;").arg(color));
    return FState;
}

void TCheckLibraryForm::BtnCheckSSLClick()
{
    // A repeated check often leaves the label's text as it was; the hint gives each click a
    // visible answer.
    Check();
    CreateHint(LabStatus->text());
}

// Nothing is fetched: the button only shows the refusal text, which is stored as UTF-8 bytes and
// decoded here.
void TCheckLibraryForm::BtnDownloadClick() { CreateHintW(QString::fromUtf8(LibraryDownloadRefusal)); }

TCheckOpenSSLForm::TCheckOpenSSLForm(QWidget *parent)
    : TCheckLibraryForm({QStringLiteral("Проверка OpenSSL на данном рабочем месте"), QStringLiteral("Статус OpenSSL"),
                         QStringLiteral("Проверить наличие OpenSSl"),
                         QStringLiteral("Библиотека загружена, OpenSSL доступен на этом ПК"),
                         QStringLiteral("Библиотека не найдена, OpenSSL пока не доступен на этом ПК"),
                         QStringLiteral("Очевидно, на этом ПК проблемы с OpenSSL"), QStringLiteral("/download/utils/openssl/")},
                        parent)
{
    setObjectName(QStringLiteral("CheckOpenSSLForm"));
    CheckLoadSSLAlt = new QCheckBox(QStringLiteral("Скачать также альтернативную библиотеку (не обязательно)"), this);
    CheckLoadSSLAlt->setObjectName(QStringLiteral("CheckLoadSSLAlt"));
    // Hidden and not part of the layout, so it takes no room in the window; showing it would also
    // require adding it to the layout.
    CheckLoadSSLAlt->setVisible(false);
    Start();
}

bool TCheckOpenSSLForm::LibraryLoaded()
{
    // The probe is a real use of the library: creating a context for the general TLS client
    // method. A null result is reported as not found, never as an exception, so this form does not
    // reach the Failed state through its own code. The context serves only as proof and is freed
    // at once.
    SSL_CTX *ctx = SSL_CTX_new(TLS_client_method());
    if (!ctx)
        return false;
    SSL_CTX_free(ctx);
    return true;
}

TCheck7zDLLForm::TCheck7zDLLForm(QWidget *parent)
    : TCheckLibraryForm({QStringLiteral("Проверка библиотеки архивов 7z на данном рабочем месте"), QStringLiteral("Статус 7z"),
                         QStringLiteral("Проверить наличие библиотеки архивов 7z"),
                         QStringLiteral("Библиотека загружена, 7z-DLL доступен в программе"),
                         QStringLiteral("Библиотека не найдена, 7Z-dll пока не доступен в программе"),
                         QStringLiteral("Очевидно, на этом ПК проблемы с библиотекой архивов 7z"), QStringLiteral("/download/utils/7z/32/")},
                        parent)
{
    setObjectName(QStringLiteral("Check7zDLLForm"));
    Start();
}

bool TCheck7zDLLForm::LibraryLoaded()
{
    struct archive *a = archive_read_new();
    // Raising instead of returning false makes Check() report a problem with the library rather
    // than a missing one.
    if (!a)
        throw Exception(QStringLiteral("Не удалось создать объект архива"));
    // The code is kept before the reader is freed, so the object is released whatever the answer
    // was. Any result other than ARCHIVE_OK, a warning included, counts as not found.
    const int rc = archive_read_support_format_7zip(a);
    archive_read_free(a);
    return rc == ARCHIVE_OK;
}

// The handlers capture nothing, so they depend on no object's lifetime; each form is looked up or
// created only when its action is triggered.
void RegisterLibraryChecks()
{
    RegisterActionHandler(QStringLiteral("ActionCheckOpenSSL"), [] { showOrCreate<TCheckOpenSSLForm>(); });
    RegisterActionHandler(QStringLiteral("ActionCheck7zDLL"), [] { showOrCreate<TCheck7zDLLForm>(); });
    // The remote administration programs are Windows programs started through its shell.
    RegisterActionHandler(QStringLiteral("ActionInstantSupport"), [] { CreateHintW(RemoteSupportRefusal); });
}
