#pragma once
// "WAV-Player" (TzvPlayerForm): plays one sound file through the process's sound port, showing
// its length and progress. One window per process; it frees itself when closed.
#include <QWidget>

class QLabel;
class QProgressBar;
class QPushButton;
class QTimer;

class TzvPlayerForm : public QWidget
{
    Q_OBJECT
public:
    explicit TzvPlayerForm(QWidget *parent = nullptr);
    ~TzvPlayerForm() override;

    QLabel *LabFileName = nullptr, *LabLength = nullptr;
    QProgressBar *ProgressBar = nullptr;
    QPushButton *BtnClose = nullptr;
    QTimer *Timer = nullptr;

    // Plays the file; Wait: returns when it ends.
    void Play(const QString &FileName, bool Show, bool Wait);

private:
    bool FNotify = false, FWaiting = false;
};

// The player of the voice phrases (installed as the phrases' player hook).
void PlayWavFileInPlayer(const QString &FileName, bool Show, bool Wait, bool ShowErrors);
void RegisterVoicePlayer();
