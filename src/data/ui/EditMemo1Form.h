#pragma once
// The comment editor: the memo on the right, numbered quick phrases on the left kept in the
// database-wide settings (section = the form's class name, key "FAST_LIST") and written back
// when the window closes, OK or Cancel. A double click appends a phrase; releasing a digit key
// 1 … 9 replaces a trailing digit of the memo by that phrase.
#include <QDialog>
#include <memory>

class CustomIniFile;
class QListWidget;
class QListWidgetItem;
class QPlainTextEdit;
class QPushButton;

class TEditMemo1Form : public QDialog
{
    Q_OBJECT
public:
    // DBIni: the database-wide settings; nullptr: those of the data module.
    explicit TEditMemo1Form(QWidget *parent = nullptr, CustomIniFile *DBIni = nullptr);
    ~TEditMemo1Form() override;

    QPlainTextEdit *EditMemo = nullptr;
    QListWidget *ListBox1 = nullptr;
    QPushButton *ButtonDelete = nullptr;
    QPushButton *ButtonAdd = nullptr;
    QPushButton *ButtonOk = nullptr;
    QPushButton *ButtonCancel = nullptr;

    QStringList Entries() const;
    void AddClick();
    void DeleteClick();
    void ListBoxDblClick(QListWidgetItem *item);
    // The digit shortcut of a released key.
    void DigitReleased(int key);
    void done(int r) override;

protected:
    bool eventFilter(QObject *watched, QEvent *event) override;

private:
    CustomIniFile *FIni = nullptr;
    std::unique_ptr<CustomIniFile> FOwnIni;
    bool FSaved = false;
    void setEntries(const QStringList &entries);
    void saveList();
};
