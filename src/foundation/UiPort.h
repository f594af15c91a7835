#pragma once
// The one place where logic meets the user. Logic code tells and asks through the
// routines of the alert, wait and dialog units; those dispatch through the port installed
// here. The program installs the window implementation (foundation UI library); tests and
// the automatic mode install a recording one, which shows nothing and answers from a queue.
#include "DateTime.h"

#include <QString>
#include <QStringList>
#include <functional>
#include <memory>

class QObject;
class TMyWait;

// Alert kinds, numbered like the message-dialog types.
enum TMsgDlgType { mtWarning = 0, mtError = 1, mtInformation = 2, mtConfirmation = 3, mtCustom = 4 };

// An alert as it is to be shown: the kind's default header and seconds already applied.
struct HintSpec
{
    QString Msg;
    QString Header;
    int Sec = 10;                 // display time in seconds; 0 stays until closed
    TMsgDlgType HintType = mtCustom;
    QString CommandLine;          // run when the text is clicked; empty = no click
    DateTime Prepared = 0;        // the moment of preparing (shown in the tooltip)
    // What the alert waits for, when it tells of a state that ends (the connection lost): the
    // code that sees the state end closes every alert of the cause (CloseHintsOf). Empty: none.
    QString Cause;
};

// An alert created through the port; 0 = none. Meaningful only to the port that made it.
using HintHandle = quint64;

// The window of one wait. The wait keeps the state (texts, progress, stop requests);
// the view shows it and tells the wait of the user's stop requests.
class IWaitView
{
public:
    virtual ~IWaitView() = default;
    // Re-reads the wait's state (texts, progress, stop controls, placement).
    virtual void RefreshData() = 0;
    virtual void SetVisible(bool visible, bool activate) = 0;
    virtual bool IsVisible() const = 0;
    // The control the window sits in; nullptr = a top-level window.
    virtual void SetParent(QObject *parent) = 0;
    virtual QObject *Parent() const = 0;
    // true: remember and disable the parent's controls; false: give their states back.
    virtual void SetParentControlsDisabled(bool disabled) = 0;
    // The native handle of the window, 0 without one.
    virtual quintptr Handle() const = 0;
};

// Dialogs. Results of the confirm dialog.
enum : int { mrConfirmOk = 1, mrConfirmNo = 2, mrConfirmIgnore = 5 };

enum class TMessageKind { Information, Warning, Error };

struct ConfirmSpec
{
    QString Text;
    QString IgnoreText;           // non-empty: a third button (result 5)
    QString OkText;
    QString CancelText;
    QString Caption;
};

// The buttons of a message dialog, numbered like the platform's TMsgDlgBtn; a set of them is a
// bit mask with bit (1 << button).
enum TMsgDlgBtn {
    mbYes = 0, mbNo, mbOK, mbCancel, mbAbort, mbRetry, mbIgnore, mbAll, mbNoToAll, mbYesToAll, mbHelp
};
constexpr int MsgDlgBtnCount = 11;
// Modal results of forms and message dialogs.
enum : int {
    mrNone = 0, mrOk = 1, mrCancel = 2, mrAbort = 3, mrRetry = 4, mrIgnore = 5, mrYes = 6, mrNo = 7,
    mrAll = 8, mrNoToAll = 9, mrYesToAll = 10
};
// The modal result of a button (mbHelp gives mrNone).
int MsgDlgButtonResult(TMsgDlgBtn button);
// The button captions of the message dialog ("Да", "Нет", "ОК" …).
QString MsgDlgButtonCaption(TMsgDlgBtn button);
// What a message dialog gives when it is closed without a click: mrCancel when Cancel is
// offered, else the last button's result. An empty set counts as OK alone.
int MsgDlgEscapeResult(int buttons);

// Directory: a folder chooser starting at Text (Root where Text is empty), the chosen folder
// written back into Text; AllowCreate offers making a new folder in it.
// SaveFile: a save-file dialog starting with the file Text (its folder Root when given) and the
// kinds Filters ("text (mask)"), FilterIndex from 1; the chosen name and kind are written back;
// a name without extension gets DefaultExt; an existing file is confirmed before it is replaced.
// OpenFile: the choice of an existing file, starting with the file Text and the kinds Filters;
// the chosen file is written back into Text.
enum class TQueryKind { Date, DateTime, DateInterval, String, Password, Calendar, Directory, SaveFile, OpenFile };

// A query dialog's arguments in, its values out (when the dialog answers true).
struct QuerySpec
{
    TQueryKind Kind = TQueryKind::String;
    QString Caption;
    QString Label;
    DateTime Date1 = 0;           // the date, or the interval's start
    DateTime Date2 = 0;           // the interval's end
    QString Text;                 // the string or the password
    bool CheckNotEmpty = false;
    QString Root;                 // the folder chooser's starting root
    bool AllowCreate = true;      // the folder chooser may make a folder
    QStringList Filters;          // the save dialog's kinds
    int FilterIndex = 1;          // the chosen kind, from 1
    QString DefaultExt;           // the save dialog's default extension, without the dot
};

// A notification pop-up: stays until closed (no display time), is placed anew in the stack of
// pop-ups, and carries one menu item.
enum class TNotifyIcon { Picture, Error, Warning };
struct NotifyPopupSpec
{
    qint64 Id = 0;                // the notification row
    QString Header;
    QString Text;
    // The frame shaded from ColorFrom to ColorTo (0x00BBGGRR as the settings store colours);
    // ButtonColours: from the button highlight to the button face colour; neither: the defaults.
    bool Shaded = false;
    quint32 ColorFrom = 0, ColorTo = 0;
    bool ButtonColours = false;
    TNotifyIcon Icon = TNotifyIcon::Picture;
    QString MenuItem;
    std::function<void()> OnMenuItem;
    // After the user (or CloseNotifyPopup) closed it.
    std::function<void()> OnClose;
};

class IUiPort
{
public:
    virtual ~IUiPort() = default;

    // Desktop alerts.
    virtual HintHandle PrepareHint(const HintSpec &spec) = 0;
    virtual void ShowHint(HintHandle hint) = 0;
    // Reuses the oldest alert: header, text and display time replaced (kind and command
    // kept). Returns 0 when there is no alert to reuse.
    virtual HintHandle RefreshHint(const HintSpec &spec) = 0;
    virtual void CloseHints() = 0;
    // Closes every alert of the cause, shown or prepared; the others stay where they are.
    virtual void CloseHintsOf(const QString &cause) = 0;
    virtual int HintsCount() = 0;

    // The window of a wait; called once when the wait is created.
    virtual std::unique_ptr<IWaitView> CreateWaitView(TMyWait &wait) = 0;

    virtual void Beep() = 0;

    // Modal dialogs.
    virtual void Message(TMessageKind kind, const QString &text, const QString &caption) = 0;
    // 1 OK, 2 No / closed, 5 the third button.
    virtual int Confirm(const ConfirmSpec &spec) = 0;
    // true on OK with the values written back into spec.
    virtual bool Query(QuerySpec &spec) = 0;
    // A message box of the kind with exactly the buttons of the set (bit mask of TMsgDlgBtn),
    // answered with the clicked button's modal result. A port that shows nothing answers as if
    // the box were closed (MsgDlgEscapeResult).
    virtual int MessageDlg(TMsgDlgType type, const QString &text, int buttons);

    // Notification pop-ups; a port that shows nothing returns 0 and never calls back.
    virtual HintHandle ShowNotifyPopup(const NotifyPopupSpec &spec);
    virtual void CloseNotifyPopup(HintHandle popup);
};

// The installed port. Until one is installed, a recording port answers (nothing is shown).
IUiPort &UiPort();
// Installs a port and returns the previous one (which may be put back later).
std::shared_ptr<IUiPort> SetUiPort(std::shared_ptr<IUiPort> port);
