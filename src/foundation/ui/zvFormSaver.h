#pragma once
// Where the user left a window: position, size and state are restored the first time the
// window is shown and saved when it is destroyed. All windows of a workstation share one file
// in the data folder, "<program name>.Forms.ini", one section per window.
//
// TSDIChildMaximizeHelper keeps a maximised document window of the single-document interface
// from covering a main window that is a strip at the top of the screen.
#include <QObject>
#include <QRect>
#include <QString>
#include <QWidget>

class MemIniFile;

// How a window places itself when first shown (kept on any window as a dynamic property).
enum TPosition {
    poDesigned,
    poDefault,
    poDefaultPosOnly,
    poDefaultSizeOnly,
    poScreenCenter,
    poDesktopCenter,
    poMainFormCenter,
    poOwnerFormCenter
};
TPosition FormPosition(const QWidget *form);
void SetFormPosition(QWidget *form, TPosition position);
// True for the modes that centre the window on the screen, desktop, main form or owner.
bool IsCenteredPosition(TPosition position);

// A form base class carrying the position mode.
class TForm : public QWidget
{
    Q_OBJECT
public:
    explicit TForm(QWidget *parent = nullptr, Qt::WindowFlags f = {});
    TPosition Position() const { return FormPosition(this); }
    void SetPosition(TPosition p) { SetFormPosition(this, p); }
};

// The layout file of the process (opened on first use, migrated from the old "Forms"
// folder when it does not exist yet) and its name.
QString FormsLayoutFileName();
MemIniFile &FormsLayoutFile();
// Frees the file object (program end; tests switching data folders).
void CloseFormsLayoutFile();

class TzvFormSaver : public QObject
{
    Q_OBJECT
public:
    // The owner must be a form: otherwise "Родителем для TzvFormSaver должен быть объект класса TForm".
    explicit TzvFormSaver(QObject *AOwner);
    // Saves once more when the form is being destroyed with the saver still enabled.
    ~TzvFormSaver() override;

    bool Enabled = true;
    bool CheckMDI = false;
    bool RestorePosOnly = false;
    bool RestoreWindowState = true;
    bool DefaultCenter = true;
    bool DefaultSize = false;
    QString AdvName;

    int FirstLeft = 0, FirstTop = 0, FirstWidth = 0, FirstHeight = 0;
    bool FIsRestored = false;

    QWidget *Form() const { return FForm; }
    QString GetSectionName() const;
    void Restore();
    void Save();

protected:
    bool eventFilter(QObject *watched, QEvent *event) override;

private:
    QWidget *window() const;
    QWidget *FForm;
};

void SaveFormLayout(QWidget *Form, const QString &AdvName = QString());
void RestoreFormLayout(QWidget *Form, bool RestorePosOnly = false, bool RestoreWindowState = true,
                       bool DefaultSize = false, bool DefaultCenter = true, const QString &AdvName = QString());

// The bounds a maximised SDI document window gets under a main window that is a strip:
// B = the main window's bottom; when B is at most a quarter of the screen height and the
// window's top is above B or its bottom below the work area's height − B, the window moves to
// (its left, B, its width, work-area height − B). False when nothing changes.
bool SDIChildMaximizedBounds(const QRect &form, const QRect &mainForm, int screenHeight, int workAreaHeight,
                             QRect &bounds);

class TSDIChildMaximizeHelper : public QObject
{
    Q_OBJECT
public:
    explicit TSDIChildMaximizeHelper(QObject *AOwner);

protected:
    bool eventFilter(QObject *watched, QEvent *event) override;

private:
    QWidget *FForm;
};
