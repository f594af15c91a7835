// picture_diff COMMITTED.png FRESH.png: exit 0 when the two pictures show the same, 1 when they
// differ beyond anti-aliasing (a line on stdout says where), 2 when one cannot be read.
//
// A pixel differs beyond anti-aliasing when no pixel of the other picture within one pixel of it
// is near its colour, in both directions: a glyph's edge drawn a shade lighter or a pixel aside is
// not a difference, a changed letter, line or colour is. The pictures differ when their sizes do
// or when more than a few such pixels are found.
#include <QImage>
#include <QTextStream>

#include <algorithm>
#include <cstdlib>

namespace {

// Colours this near are one colour drawn with another shade of smoothing.
constexpr int kNear = 40;
// Fewer differing pixels than this are a stray pixel, not something a person would see changed.
constexpr int kFewest = 12;

int distance(QRgb a, QRgb b)
{
    return std::max({std::abs(qRed(a) - qRed(b)), std::abs(qGreen(a) - qGreen(b)), std::abs(qBlue(a) - qBlue(b))});
}

bool nearAround(const QImage &other, int x, int y, QRgb c)
{
    for (int dy = -1; dy <= 1; ++dy)
        for (int dx = -1; dx <= 1; ++dx) {
            const int ox = x + dx, oy = y + dy;
            if (ox >= 0 && oy >= 0 && ox < other.width() && oy < other.height()
                && distance(c, reinterpret_cast<const QRgb *>(other.constScanLine(oy))[ox]) <= kNear)
                return true;
        }
    return false;
}

} // namespace

int main(int argc, char **argv)
{
    QTextStream out(stdout);
    if (argc != 3) {
        out << "usage: picture_diff COMMITTED.png FRESH.png\n";
        return 2;
    }
    QImage a(QString::fromLocal8Bit(argv[1]));
    QImage b(QString::fromLocal8Bit(argv[2]));
    if (a.isNull() || b.isNull()) {
        out << "cannot read " << (a.isNull() ? argv[1] : argv[2]) << "\n";
        return 2;
    }
    if (a.size() != b.size()) {
        out << "size " << a.width() << "x" << a.height() << ", drawn now " << b.width() << "x" << b.height() << "\n";
        return 1;
    }
    a = a.convertToFormat(QImage::Format_RGB32);
    b = b.convertToFormat(QImage::Format_RGB32);
    int count = 0, left = a.width(), top = a.height(), right = -1, bottom = -1;
    for (int y = 0; y < a.height(); ++y) {
        const auto *ra = reinterpret_cast<const QRgb *>(a.constScanLine(y));
        const auto *rb = reinterpret_cast<const QRgb *>(b.constScanLine(y));
        for (int x = 0; x < a.width(); ++x) {
            if (distance(ra[x], rb[x]) <= kNear || (nearAround(b, x, y, ra[x]) && nearAround(a, x, y, rb[x])))
                continue;
            ++count;
            left = std::min(left, x);
            top = std::min(top, y);
            right = std::max(right, x);
            bottom = std::max(bottom, y);
        }
    }
    if (count < kFewest)
        return 0;
    out << count << " pixels differ within x " << left << ".." << right << ", y " << top << ".." << bottom << "\n";
    return 1;
}
