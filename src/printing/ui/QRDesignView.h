#pragma once
// The design form of a report: the page at the report's zoom with its bands stacked in print
// order and titled by type, the objects drawn as they print (data fields and expressions by
// their texts, barcodes by the barcode painter), red markers on disabled objects, the handles
// of the selection, the frames of a gesture and the rubber band. Mouse events become the
// session's TDesignMouse values; the view draws only what the session says.
#include <QWidget>

class TLayoutEditSession;
class TQRComponent;

class TQRDesignView : public QWidget
{
    Q_OBJECT
public:
    explicit TQRDesignView(TLayoutEditSession &session, QWidget *parent = nullptr);

    // The page size changed (zoom, paper, bands).
    void UpdateSize();
    // The band titles of the view ("Заголовок" … by band type).
    static QString BandTitle(int bandType);

    QSize sizeHint() const override;

signals:
    void StatusChanged();

protected:
    void paintEvent(QPaintEvent *event) override;
    void mousePressEvent(QMouseEvent *event) override;
    void mouseMoveEvent(QMouseEvent *event) override;
    void mouseReleaseEvent(QMouseEvent *event) override;

private:
    void paintObject(QPainter &p, const TQRComponent *c) const;
    TLayoutEditSession &FSession;
};
