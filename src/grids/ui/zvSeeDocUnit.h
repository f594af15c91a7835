#pragma once
// "  Просмотр документа": a plain text file shown, edited, saved, cleared and printed. Text is
// read as UTF-8 when it carries a byte-order mark or is valid UTF-8, else as Windows-1251, and
// saved in the encoding it was read with.
#include <QWidget>

class QLabel;
class QLineEdit;
class QPlainTextEdit;
class QPrinter;
class QStatusBar;
class QToolButton;

class TSeeDocForm : public QWidget
{
    Q_OBJECT
public:
    explicit TSeeDocForm(QWidget *parent = nullptr);

    QLabel *LabelFile;
    QLineEdit *EditName;
    QToolButton *BrowseButton;
    QToolButton *SpButtonOpen;
    QToolButton *SpeedButtonClear;
    QToolButton *SpeedButtonSave;
    QToolButton *SpButtonPrint;
    QPlainTextEdit *Editor;
    QStatusBar *StatusBar;

    QString FileName() const;
    void SetFileName(const QString &name);

    void Open();
    void Save();
    void Clear();
    // Prints to the given printer (the print dialog's, or a PDF printer in tests), with page breaks.
    void PrintTo(QPrinter &printer);

private:
    bool FUtf8 = false;
    bool FBom = false;
};
