#pragma once
// "Выбор по прайс-листу:": the price rows of the summary price list for one shortage line, with
// the order columns per branch; quantities typed there go into the order buffer and the line's
// ordered count. Only the summary price list window may own it. Modal results: OK (closed by
// Enter), Cancel ("Продолжить"), Abort ("Остановить" stops the automatic ordering).
#include "PreqGetGoods.h"

#include <QDialog>
#include <memory>

class DataSource;
class QCheckBox;
class QLabel;
class QLineEdit;
class QPushButton;
class QRadioButton;
class QTimer;
class TzvDBGrid;
class TMultiPriceUIForm;
struct TShortagePickRequest;

class TPreqGetGoodsForm : public QDialog
{
    Q_OBJECT
public:
    explicit TPreqGetGoodsForm(QWidget *owner);
    ~TPreqGetGoodsForm() override;

    QString NameGoods() const;
    void SetNameGoods(const QString &v);
    QString NameProducer() const;
    void SetNameProducer(const QString &v);
    QString NameCountry() const;
    void SetNameCountry(const QString &v);
    // The label's number; 0 when it is none.
    int NeedAmount() const;
    void SetNeedAmount(int v);
    QString CurrentNameGoods() const;
    void SetCurrentNameGoods(const QString &v);
    QString PreqComment() const;
    void SetPreqComment(const QString &v);
    qint64 CurrentIDGoods = 0;
    qint64 CurrentIDProducers = 0;
    bool NoSaveParams = false;
    // Sets everything a shortage line gives.
    void SetRequest(const TShortagePickRequest &q);

    void OpenData();
    // The value box over the current cell (initial text, select all).
    void EnterPreqAmount(const QString &initial, bool selectAll);
    // The grid's keys (used keys become 0).
    void GridKey(int &Key);
    TPreqGetGoods *Model() { return FModel.get(); }

    QRadioButton *RBGoods = nullptr;
    QRadioButton *RBGoodsAndProducers = nullptr;
    QRadioButton *RBGoodsLeftName = nullptr;
    QRadioButton *RBGoodsContainingName = nullptr;
    QLineEdit *EditGoodsName = nullptr;
    QPushButton *BtnSearch = nullptr;
    QCheckBox *CheckNotRegGoods = nullptr;
    TzvDBGrid *GridMain3 = nullptr;
    QLabel *LabComment = nullptr;
    QLabel *LabNameGoods = nullptr;
    QLabel *LabNameProducer = nullptr;
    QLabel *LabNameCountry = nullptr;
    QLabel *LabNeedAmount = nullptr;
    QLabel *LabTime = nullptr;
    QLabel *LabRecNo = nullptr;
    QPushButton *BtnContinue = nullptr;
    QPushButton *BtnStop = nullptr;
    // Test seam: answers the value box instead of showing it (nullopt: cancelled).
    std::function<std::optional<int>(const QString &initial)> AskAmount;

protected:
    void done(int r) override;

private:
    TMultiPriceUIForm *FOwner = nullptr;
    std::unique_ptr<TPreqGetGoods> FModel;
    DataSource *FDS = nullptr;
    QTimer *FTimeTimer = nullptr;
    int ModeIndex() const;
};
