#pragma once
// The dialog "Подтверждение:" after an import with failed rows: the counts, the report's mail
// address and the two choices (mail the report, show the failed rows), kept in the
// workstation's settings.
#include <QDialog>

class QCheckBox;
class QLabel;
class QLineEdit;

class TConfirmBadIMportBrakReportForm : public QDialog
{
    Q_OBJECT
public:
    explicit TConfirmBadIMportBrakReportForm(QWidget *parent = nullptr);
    ~TConfirmBadIMportBrakReportForm() override;
    void SetCounts(int Bad, int All, int Added, int Deleted);
    // Mails the archive to the address (raises the mail's error); true when sent.
    bool SendMail(const QString &AttachFile);

    QLabel *LabBadRecC, *LabAllRecC, *LabAddedCnt, *LabDeletedCnt;
    QCheckBox *CheckSendMail, *CheckShowErrors;
    QLineEdit *EditAddress;
};
