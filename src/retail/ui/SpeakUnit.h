#pragma once
// "Настройка аудио-сообщений" (TSpeakForm): the voice phrases of the three moments with their
// times of day, and the workstation's switches of the voice prompts.
#include <QDialog>

class QCheckBox;
class QDoubleSpinBox;
class QSpinBox;
class QTabWidget;
class QTableWidget;

class TSpeakForm : public QDialog
{
    Q_OBJECT
public:
    explicit TSpeakForm(QWidget *parent = nullptr);
    ~TSpeakForm() override;

    QTabWidget *PageControl = nullptr;
    QCheckBox *CheckSaveSpeak = nullptr, *CheckNewSpeak = nullptr, *CheckPeriodSpeak = nullptr;
    QCheckBox *CheckWaitPlayer = nullptr, *CheckShowErrors = nullptr, *CheckShowPlayer = nullptr;
    QSpinBox *EditInterval = nullptr;
    QDoubleSpinBox *EditMinSumma = nullptr;
    // The phrase list of a tab ("PageSave", "PageNew", "PagePeriod"): file, from, to.
    QTableWidget *Grid(const QString &Type) const;
    // A row for the active tab; the file dialog "Выберите звуковой файл" unless File is given.
    void AddPhrase(const QString &File = QString());
    // Settings and phrases to disk (also on closing).
    void Save();

private:
    bool FSaved = false;
};
