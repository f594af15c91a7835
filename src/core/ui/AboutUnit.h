#pragma once
// "О программе": the about box. Shows the second splash picture, the program's name and module,
// the version line "Текущая версия: <file version> (<file date>) [DB <db_version> UID <STID>]"
// (a missing db_version reads "N/A", a missing STID "0"), and the links to the maker's home page
// and support mail, which are settings of the build; a link without an address is hidden.
#include "DateTime.h"

#include <QDialog>

class IDMFibInterface;
class QLabel;
class QPushButton;
class Variant;

// The version line from its parts.
QString AboutVersionLine(const QString &FileVersion, DateTime FileDate, const Variant &DbVersion, const Variant &Stid);

class TAboutForm : public QDialog
{
    Q_OBJECT
public:
    // DM: the database the variables are read from; none: the registered data module, if any.
    explicit TAboutForm(QWidget *parent = nullptr, IDMFibInterface *DM = nullptr);

    QLabel *Image = nullptr;
    QLabel *LabelProgramName = nullptr;
    QLabel *LabelVer = nullptr;
    QLabel *LabelModuleName = nullptr;
    QLabel *LabelCreateYear = nullptr;
    QLabel *LabDop = nullptr;
    QLabel *LabHomePage = nullptr;
    QLabel *LabMail = nullptr;
    QPushButton *BtnClose = nullptr;
};

// Opens the about box modally over the main window.
void ShowAboutBox();
