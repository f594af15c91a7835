#pragma once
// A read-only viewer of the SQL trace log (the data module's ShowSQLLog opens it).
#include "zvFormSaver.h"

class QPlainTextEdit;

class TSQLLogViewForm : public TForm
{
    Q_OBJECT
public:
    explicit TSQLLogViewForm(QWidget *owner = nullptr);

    QPlainTextEdit *Memo;
    // Loads the file (Windows-1251, as the log is written); the title names it.
    void SetFileName(const QString &fileName);
    QString FileName() const { return FFileName; }

private:
    QString FFileName;
};

// Lets TSQLTrace::ShowSQLLog open this window (the program and window tests call it once).
void RegisterSQLLogViewForm();
