#pragma once
// The shared module of picture lists that forms and tool bars draw from: ImageList11 (11 x 11),
// ImageList16 (16 x 16) and ImageList20 (24 x 24), 32-bit pictures of the program's own kept in
// its resources. The first module made is the global DMShared() until it is destroyed.
#include <QIcon>
#include <QImage>
#include <QObject>
#include <QString>
#include <vector>

// Pictures of one size, addressed by index.
class TImageList : public QObject
{
    Q_OBJECT
public:
    TImageList(int width, int height, QObject *parent = nullptr);

    int Width() const { return FWidth; }
    int Height() const { return FHeight; }
    int Count() const { return int(FImages.size()); }
    // Adds a picture (scaled to the list's size when it differs); returns its index.
    int Add(const QImage &image);
    // The picture, or a null image for an index out of range.
    QImage Image(int index) const;
    QIcon Icon(int index) const;

private:
    int FWidth, FHeight;
    std::vector<QImage> FImages;
};

class TDMShared : public QObject
{
    Q_OBJECT
public:
    explicit TDMShared(QObject *parent = nullptr);
    ~TDMShared() override;

    TImageList *ImageList11;
    TImageList *ImageList16;
    TImageList *ImageList20;

private:
    void DataModuleDestroy();
};

// The shared module, null when there is none.
TDMShared *DMShared();
