#pragma once
// The workstation's library checks: "Проверка OpenSSL на данном рабочем месте" (TCheckOpenSSLForm)
// and "Проверка библиотеки архивов 7z на данном рабочем месте" (TCheck7zDLLForm), one window shape over two
// checks. The check is real: OpenSSL answers when a TLS client context can be made, 7z when the
// archive library accepts its 7-Zip read format. Libraries come from the system's packages here:
// the download button only says so and writes nothing; its two option boxes stay hidden, and so
// do the maker's pages unless the build names the maker's site (and the internal browser unless
// its window is registered).
#include <QWidget>

class QCheckBox;
class QLabel;
class QPushButton;

class TCheckLibraryForm : public QWidget
{
    Q_OBJECT
public:
    enum class TCheckState { Unknown, Loaded, NotFound, Failed };

    QLabel *LabStatus = nullptr;
    QPushButton *BtnCheckSSL = nullptr;
    QPushButton *BtnDownloadSSLFromMySite = nullptr;
    QPushButton *BtnOpenMySiteInternal = nullptr;
    QPushButton *BtnOpenMySiteExternal = nullptr;
    QCheckBox *CheckLoadMSVCR120 = nullptr;
    QPushButton *Button1 = nullptr;

    // Runs the check and shows its status; the state reached.
    TCheckState Check();
    TCheckState State() const { return FState; }
    // The check button: the check, then the status as a plain alert.
    void BtnCheckSSLClick();
    // The download button: the refusal (nothing is fetched or written).
    void BtnDownloadClick();

protected:
    struct TTexts
    {
        QString Caption, StatusCaption, CheckCaption, Loaded, NotFound, Problem, PagePath;
    };
    TCheckLibraryForm(const TTexts &Texts, QWidget *parent);
    // Whether the library can be used; raises Exception on a failure worth reporting.
    virtual bool LibraryLoaded() = 0;
    // Finishes building: the first check.
    void Start();

private:
    TTexts FTexts;
    TCheckState FState = TCheckState::Unknown;
};

class TCheckOpenSSLForm : public TCheckLibraryForm
{
    Q_OBJECT
public:
    explicit TCheckOpenSSLForm(QWidget *parent = nullptr);
    QCheckBox *CheckLoadSSLAlt = nullptr;

protected:
    bool LibraryLoaded() override;
};

class TCheck7zDLLForm : public TCheckLibraryForm
{
    Q_OBJECT
public:
    explicit TCheck7zDLLForm(QWidget *parent = nullptr);

protected:
    bool LibraryLoaded() override;
};

// The refusal of the download button.
extern const char *const LibraryDownloadRefusal;
// The main window's two check actions and the remote support action (which only says that
// remote administration programs cannot be started here).
void RegisterLibraryChecks();
