#pragma once
// The window that shows a background query's collected log lines, with saving to a text file.
#include "zvFormSaver.h"

#include <QStringList>
#include <functional>

class QPlainTextEdit;
class QPushButton;

class TShowLogForm : public TForm
{
    Q_OBJECT
public:
    explicit TShowLogForm(QWidget *owner = nullptr);

    QPlainTextEdit *Memo;
    QPushButton *ButtonSave;
    QPushButton *ButtonClose;
    // Asks for the target file (the save dialog); empty: cancelled. Replaceable for tests.
    std::function<QString(QWidget *parent)> ChooseFile;

    void SetLines(const QStringList &lines);
    QStringList Lines() const;
    // Writes the memo's lines to the file (ANSI, CR LF).
    void SaveToFile(const QString &fileName) const;
    void Save();
};

// Lets TDBThread::ShowLog open this window (the program and window tests call it once).
void RegisterShowLogForm();
