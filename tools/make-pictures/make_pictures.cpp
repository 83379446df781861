// Paints the app centre's picture buttons, the splash banner and the about picture
// in the program's dark blue look. Chinese text needs the WenQuanYi Micro Hei font.
#include <QDir>
#include <QFont>
#include <QGuiApplication>
#include <QImage>
#include <QLinearGradient>
#include <QPainter>
#include <QPainterPath>
#include <QRadialGradient>
#include <QtMath>

#include <cstdio>
#include <functional>
#include <utility>

namespace {

// Draws every picture in memory with QPainter and writes it as a PNG under the folder given on the
// command line. main() holds a table of tiles, and paintTile() turns each entry into an image by
// drawing the frame, calling the entry's glyph function and adding the label. The side panel,
// splash and about pictures are painted whole by their own functions, which share the font helper
// and the pine and wave painters. Glyph functions know nothing of the tile: they draw around the
// origin, so the caller has to move the painter first and restore it afterwards. Images reach the
// disk only through save(), whose results decide the exit code.
const QString FontFamily = QStringLiteral("WenQuanYi Micro Hei");
const QColor Ink(0xf4, 0xf7, 0xfb);

// Sizes are in pixels, not points, so text fills the same share of a fixed-size image whatever the
// screen's resolution.
QFont font(int pixels, bool bold = false)
{
    QFont f(FontFamily);
    f.setPixelSize(pixels);
    f.setBold(bold);
    f.setHintingPreference(QFont::PreferFullHinting);
    return f;
}

QPen inkPen(qreal width) { return QPen(Ink, width, Qt::SolidLine, Qt::RoundCap, Qt::RoundJoin); }

// ---- glyphs, each drawn into a 40x40 box centred on the origin ----

void bookGlyph(QPainter& p)
{
    // Pen and brush stay as the last drawing left them, so each glyph sets its own before its
    // first stroke and may leave them changed.
    p.setPen(inkPen(2.6));
    p.setBrush(Qt::NoBrush);
    QPainterPath left;
    left.moveTo(0, -9);
    left.cubicTo(-6, -13, -13, -13, -18, -11);
    left.lineTo(-18, 12);
    left.cubicTo(-13, 10, -6, 10, 0, 14);
    QPainterPath right;
    right.moveTo(0, -9);
    right.cubicTo(6, -13, 13, -13, 18, -11);
    right.lineTo(18, 12);
    right.cubicTo(13, 10, 6, 10, 0, 14);
    p.drawPath(left);
    p.drawPath(right);
    p.drawLine(QPointF(0, -9), QPointF(0, 14));
    // Headphones over the book: it is listened to.
    p.drawArc(QRectF(-14, -22, 28, 22), 20 * 16, 140 * 16);
}

// The rivet at (0, 14) is both the fan's lower point and the start of every rib, so the two have
// to move together.
void fanGlyph(QPainter& p)
{
    // A storyteller's folding fan.
    p.setPen(inkPen(2.2));
    p.setBrush(QColor(255, 255, 255, 50));
    QPainterPath fan;
    fan.moveTo(0, 14);
    // Path arcs take plain degrees, while drawArc() takes sixteenths. From 150 degrees the
    // negative sweep runs clockwise over the top to 30, and arcTo() first adds a straight line
    // from the rivet to the arc's start.
    fan.arcTo(QRectF(-20, -20, 40, 40), 150, -120);
    fan.closeSubpath();
    p.drawPath(fan);
    for (int i = 0; i <= 6; ++i) {
        // Seven ribs stand 20 degrees apart, from 150 down to 30, ending on the arc. The sine is
        // negated because y grows downwards: i = 3 gives 90 degrees and the point (0, -20).
        const qreal angle = qDegreesToRadians(150.0 - i * 20.0);
        p.drawLine(QPointF(0, 14), QPointF(20 * qCos(angle), -20 * qSin(angle) + 0));
    }
    p.setBrush(Ink);
    p.drawEllipse(QPointF(0, 14), 2.4, 2.4);
}

void radioGlyph(QPainter& p)
{
    p.setPen(inkPen(2.4));
    p.setBrush(Qt::NoBrush);
    p.drawRoundedRect(QRectF(-18, -6, 36, 22), 4, 4);
    p.drawLine(QPointF(-10, -6), QPointF(10, -18));
    p.setBrush(Ink);
    p.drawEllipse(QPointF(9, 5), 5, 5);
    p.setPen(inkPen(2));
    p.drawLine(QPointF(-13, 0), QPointF(-2, 0));
    p.drawLine(QPointF(-13, 5), QPointF(-2, 5));
    p.drawLine(QPointF(-13, 10), QPointF(-2, 10));
}

void bubblesGlyph(QPainter& p)
{
    // Two voices answering each other.
    p.setPen(inkPen(2.4));
    p.setBrush(QColor(255, 255, 255, 60));
    QPainterPath first;
    first.addRoundedRect(QRectF(-19, -16, 24, 17), 6, 6);
    // The tail starts on the bubble's bottom edge, at y = -16 + 17 = 1. simplified() then merges
    // bubble and tail into one outline, so no stroke separates them.
    first.moveTo(-12, 1);
    first.lineTo(-15, 8);
    first.lineTo(-6, 1);
    p.drawPath(first.simplified());
    // The second bubble overlaps the first and stays unfilled, so the first one's outline shows
    // through.
    p.setBrush(Qt::NoBrush);
    QPainterPath second;
    second.addRoundedRect(QRectF(-3, -4, 22, 16), 6, 6);
    second.moveTo(12, 12);
    second.lineTo(15, 18);
    second.lineTo(6, 12);
    p.drawPath(second.simplified());
}

// With pair set, two stems joined by a beam are drawn, otherwise a single note with a flag. Both
// ways end with the ink brush set, which nurseryGlyph() relies on.
void noteGlyph(QPainter& p, bool pair)
{
    p.setPen(inkPen(2.6));
    p.setBrush(Ink);
    if (pair) {
        p.drawLine(QPointF(-8, 10), QPointF(-8, -12));
        p.drawLine(QPointF(12, 6), QPointF(12, -16));
        QPainterPath beam;
        beam.moveTo(-8, -12);
        beam.lineTo(12, -16);
        beam.lineTo(12, -10);
        beam.lineTo(-8, -6);
        beam.closeSubpath();
        p.drawPath(beam);
        p.drawEllipse(QPointF(-12, 11), 5, 4);
        p.drawEllipse(QPointF(8, 7), 5, 4);
    } else {
        p.drawLine(QPointF(4, 10), QPointF(4, -16));
        QPainterPath flag;
        flag.moveTo(4, -16);
        flag.cubicTo(10, -12, 16, -10, 14, -2);
        // The flag is an open curve. With the ink brush still set, Qt would close it implicitly
        // and fill it as a solid shape.
        p.setBrush(Qt::NoBrush);
        p.drawPath(flag);
        p.setBrush(Ink);
        p.drawEllipse(QPointF(-1, 11), 6, 4.6);
    }
}

// Sets neither pen nor brush, so the caller decides how the star is outlined and filled.
void starGlyph(QPainter& p, qreal radius)
{
    QPainterPath star;
    for (int i = 0; i < 10; ++i) {
        // Ten corners 36 degrees apart alternate between the full radius and 0.45 of it. Starting
        // at -90 degrees puts the first one at the top: radius 19 gives (0, -19), then an inner
        // corner 8.55 from the centre.
        const qreal r = i % 2 ? radius * 0.45 : radius;
        const qreal angle = qDegreesToRadians(-90.0 + i * 36.0);
        const QPointF point(r * qCos(angle), r * qSin(angle));
        i ? star.lineTo(point) : star.moveTo(point);
    }
    star.closeSubpath();
    p.drawPath(star);
}

void nurseryGlyph(QPainter& p)
{
    noteGlyph(p, true);
    p.save();
    // The star sits to the upper left of the notes and is filled with the brush noteGlyph() left
    // behind. Save and restore keep the shift from reaching later drawing.
    p.translate(-13, -13);
    p.setPen(inkPen(1.4));
    starGlyph(p, 6);
    p.restore();
}

void hallGlyph(QPainter& p)
{
    // A hall with a roof and columns: history and culture.
    p.setPen(inkPen(2.3));
    p.setBrush(Qt::NoBrush);
    QPainterPath roof;
    roof.moveTo(-20, -7);
    roof.lineTo(0, -18);
    roof.lineTo(20, -7);
    roof.closeSubpath();
    p.drawPath(roof);
    // The half pixel taken off below makes the columns symmetric: -13.5, -4.5, 4.5 and 13.5.
    for (int x : { -13, -4, 5, 14 })
        p.drawLine(QPointF(x - 0.5, -3), QPointF(x - 0.5, 12));
    p.drawLine(QPointF(-20, 16), QPointF(20, 16));
}

void smileGlyph(QPainter& p)
{
    p.setPen(inkPen(2.6));
    p.setBrush(Qt::NoBrush);
    p.drawEllipse(QPointF(0, 0), 18, 18);
    // Angles are in sixteenths of a degree, counter-clockwise from three o'clock. Running from 200
    // to 340 degrees passes through the bottom of the box, which turns the mouth upwards.
    p.drawArc(QRectF(-10, -6, 20, 18), 200 * 16, 140 * 16);
    p.setBrush(Ink);
    p.drawEllipse(QPointF(-6.5, -5), 2.4, 2.8);
    p.drawEllipse(QPointF(6.5, -5), 2.4, 2.8);
}

void tvGlyph(QPainter& p)
{
    p.setPen(inkPen(2.4));
    p.setBrush(Qt::NoBrush);
    p.drawRoundedRect(QRectF(-19, -9, 38, 26), 4, 4);
    p.drawLine(QPointF(-7, -19), QPointF(0, -9));
    p.drawLine(QPointF(7, -19), QPointF(0, -9));
    p.setBrush(Ink);
    QPainterPath play;
    play.moveTo(-4, -2);
    play.lineTo(7, 4);
    play.lineTo(-4, 10);
    play.closeSubpath();
    p.drawPath(play);
}

void favouriteGlyph(QPainter& p)
{
    p.setPen(inkPen(2.2));
    p.setBrush(QColor(255, 255, 255, 70));
    starGlyph(p, 19);
}

void gearGlyph(QPainter& p)
{
    p.setPen(inkPen(2.4));
    p.setBrush(Qt::NoBrush);
    QPainterPath gear;
    const int teeth = 8;
    for (int i = 0; i < teeth * 4; ++i) {
        // Each tooth takes four corners: one at the root radius, two at the tip and one back at
        // the root. Corners 1 and 2 of every four are the tip.
        const qreal r = (i % 4 == 1 || i % 4 == 2) ? 18.5 : 13.5;
        // The 32 corners lie 11.25 degrees apart, shifted by half a step, 5.625. The first tip
        // then spans 16.875 to 28.125 degrees, centred on 22.5, and a gap is centred on each axis,
        // so the gear looks the same mirrored.
        const qreal angle = qDegreesToRadians(i * 360.0 / (teeth * 4) + 360.0 / (teeth * 8));
        const QPointF point(r * qCos(angle), r * qSin(angle));
        i ? gear.lineTo(point) : gear.moveTo(point);
    }
    gear.closeSubpath();
    p.drawPath(gear);
    p.drawEllipse(QPointF(0, 0), 5.5, 5.5);
}

void searchGlyph(QPainter& p)
{
    p.setPen(inkPen(3));
    p.setBrush(QColor(255, 255, 255, 40));
    p.drawEllipse(QPointF(-4, -4), 12, 12);
    p.setPen(inkPen(4.5));
    p.drawLine(QPointF(5, 5), QPointF(15, 15));
}

// A clock whose rim turns back on itself: where the listener left off.
void recentGlyph(QPainter& p)
{
    p.setPen(inkPen(2.6));
    p.setBrush(Qt::NoBrush);
    // The rim, open at the upper left where the arrow turns back.
    p.drawArc(QRectF(-17, -17, 34, 34), 150 * 16, -300 * 16);
    // This is the angle at which the rim's arc starts. It sweeps 300 degrees clockwise from there
    // to 210, leaving a gap of 60 degrees on the left. The arrowhead is placed around that
    // starting point, about (-14.7, -8.5).
    const qreal end = qDegreesToRadians(150.0);
    const QPointF tip(17 * qCos(end), -17 * qSin(end));
    p.setBrush(Ink);
    QPainterPath head;
    head.moveTo(tip + QPointF(-6.5, -1.5));
    head.lineTo(tip + QPointF(3.5, -4.5));
    head.lineTo(tip + QPointF(0.5, 6));
    head.closeSubpath();
    // Without a pen the head keeps its exact size; the rim's 2.6 wide stroke would swell and round
    // it.
    p.setPen(Qt::NoPen);
    p.drawPath(head);
    p.setPen(inkPen(2.6));
    p.drawLine(QPointF(0, 0), QPointF(0, -10));
    p.drawLine(QPointF(0, 0), QPointF(7, 5));
    p.drawEllipse(QPointF(0, 0), 1.2, 1.2);
}

void comingGlyph(QPainter& p)
{
    p.setPen(QPen(QColor(255, 255, 255, 150), 2.4, Qt::SolidLine, Qt::RoundCap));
    p.drawLine(QPointF(0, -12), QPointF(0, 12));
    p.drawLine(QPointF(-12, 0), QPointF(12, 0));
}

// ---- the button tile ----

struct Tile {
    // Becomes part of the file name, button<number>.png, so it has to be unique or a later tile
    // overwrites an earlier one.
    int number;
    const char* label;
    // Base colour from which the body's gradient and edge are derived. A placeholder never reads
    // it, so its entry can pass an empty QColor.
    QColor colour;
    // Must not be empty, since paintTile() calls it unchecked. A std::function also accepts a
    // lambda, which is how noteGlyph() with its extra argument fits in.
    std::function<void(QPainter&)> glyph;
    bool placeholder = false;
};

QImage paintTile(const Tile& tile)
{
    QImage image(92, 92, QImage::Format_ARGB32_Premultiplied);
    // A new QImage holds undefined pixels, and the area outside the rounded body is never painted,
    // so it has to be cleared first.
    image.fill(Qt::transparent);
    QPainter p(&image);
    p.setRenderHint(QPainter::Antialiasing);
    p.setRenderHint(QPainter::TextAntialiasing);

    // The half-pixel offset lets the one pixel wide edge cover whole pixels. The body ends at 88.5
    // and its shadow, two pixels lower, at 90.5, which still fits into 92.
    const QRectF body(3.5, 3.5, 85, 85);
    if (tile.placeholder) {
        p.setPen(QPen(QColor(0x3c, 0x46, 0x53), 1.5, Qt::DashLine));
        p.setBrush(QColor(0x1a, 0x1f, 0x27));
        p.drawRoundedRect(body, 16, 16);
    } else {
        // A soft shadow, the coloured body, and a light edge at the top.
        p.setPen(Qt::NoPen);
        p.setBrush(QColor(0, 0, 0, 90));
        p.drawRoundedRect(body.translated(0, 2), 16, 16);
        QLinearGradient fill(body.topLeft(), body.bottomLeft());
        fill.setColorAt(0, tile.colour.lighter(118));
        fill.setColorAt(1, tile.colour.darker(135));
        p.setBrush(fill);
        p.setPen(QPen(tile.colour.lighter(150), 1));
        p.drawRoundedRect(body, 16, 16);
        // The gloss fades out at y = 43.5, while the shape painted with it reaches down to 58.5.
        // Its lower edge is therefore fully transparent and leaves no visible line.
        QLinearGradient gloss(body.topLeft(), QPointF(body.left(), body.top() + 40));
        gloss.setColorAt(0, QColor(255, 255, 255, 55));
        gloss.setColorAt(1, QColor(255, 255, 255, 0));
        p.setPen(Qt::NoPen);
        p.setBrush(gloss);
        p.drawRoundedRect(body.adjusted(1.5, 1.5, -1.5, -30), 15, 15);
    }

    p.save();
    // Puts the glyph's origin at the middle of the width. A box 40 high then spans y = 15 to 55
    // and stays clear of the label, which starts at 62.
    p.translate(46, 35);
    tile.glyph(p);
    p.restore();

    p.setFont(font(13, true));
    // For a normal tile this is the shadow colour, used for a first copy of the label one pixel
    // lower. A placeholder skips that copy and draws its grey text once.
    p.setPen(tile.placeholder ? QColor(0x8d, 0x98, 0xa6) : QColor(0, 0, 0, 90));
    const QRectF labelBox(4, 62, 84, 20);
    if (!tile.placeholder)
        p.drawText(labelBox.translated(0, 1), Qt::AlignCenter, QString::fromUtf8(tile.label));
    p.setPen(tile.placeholder ? QColor(0x8d, 0x98, 0xa6) : Ink);
    p.drawText(labelBox, Qt::AlignCenter, QString::fromUtf8(tile.label));
    return image;
}

// ---- the splash banner and the about picture ----

void drawPine(QPainter& p, QPointF foot, qreal height, const QColor& colour)
{
    p.setPen(Qt::NoPen);
    p.setBrush(colour);
    // All measures derive from the height, so a pine scales as a whole. The foot is the middle of
    // the trunk's lower edge.
    const qreal width = height * 0.5;
    QPainterPath tree;
    const int tiers = 4;
    for (int i = 0; i < tiers; ++i) {
        // Each tier starts 0.2 of the height below the last but is 0.38 tall, so neighbours
        // overlap. For height 100 the tiers span 0 to 38, 20 to 58, 40 to 78 and 60 to 98 from the
        // top, and the half width grows from about 12.8 to 25.
        const qreal top = foot.y() - height + i * height * 0.2;
        const qreal bottom = top + height * 0.38;
        const qreal half = width * (0.35 + 0.65 * (i + 1) / tiers) / 2;
        tree.moveTo(foot.x(), top);
        tree.lineTo(foot.x() + half, bottom);
        tree.lineTo(foot.x() - half, bottom);
        tree.closeSubpath();
    }
    tree.addRect(QRectF(foot.x() - height * 0.03, foot.y() - height * 0.12, height * 0.06, height * 0.12));
    // A painter path fills by the odd-even rule, which would leave holes where two tiers overlap.
    // simplified() merges them into one silhouette first.
    p.drawPath(tree.simplified());
}

void drawWaves(QPainter& p, const QRectF& area, int lines, const QColor& colour, qreal phase)
{
    for (int i = 0; i < lines; ++i) {
        QPainterPath wave;
        // The area is cut into equal bands with one wave along the middle of each. A height of 44
        // with four lines gives bands of 11, the first wave at 5.5 below the top. An amplitude of
        // 0.45 bands keeps each wave inside its own band.
        const qreal y = area.top() + area.height() * (i + 0.5) / lines;
        const qreal amplitude = area.height() / lines * 0.45;
        for (qreal x = area.left(); x <= area.right(); x += 3) {
            const qreal t = (x - area.left()) / area.width();
            // Zero at both ends and one in the middle, so the waves swell out of a flat line and
            // die away again. This needs an area wider than zero, as t is divided by the width.
            const qreal envelope = qSin(t * M_PI);
            const QPointF point(x, y + amplitude * envelope * qSin(t * 9 * M_PI + phase + i * 0.7));
            // The exact comparison is reliable because x starts as a copy of area.left(), so it
            // holds on the first pass alone.
            x == area.left() ? wave.moveTo(point) : wave.lineTo(point);
        }
        QColor c = colour;
        // Each further line is fainter: 1, 0.88, 0.76, 0.64 of the given alpha. The factor turns
        // negative from the tenth line on, so lines should stay at nine or fewer.
        c.setAlphaF(colour.alphaF() * (1.0 - 0.12 * i));
        p.setPen(QPen(c, 1.4));
        p.setBrush(Qt::NoBrush);
        p.drawPath(wave);
    }
}

QImage paintSplash()
{
    QImage image(679, 388, QImage::Format_RGB32);
    QPainter p(&image);
    p.setRenderHint(QPainter::Antialiasing);
    p.setRenderHint(QPainter::TextAntialiasing);
    QLinearGradient sky(0, 0, 0, 388);
    sky.setColorAt(0, QColor(0x0c, 0x10, 0x16));
    sky.setColorAt(0.65, QColor(0x12, 0x1c, 0x29));
    sky.setColorAt(1, QColor(0x0b, 0x0f, 0x14));
    // Covers every pixel, so this opaque image needs no clearing beforehand.
    p.fillRect(image.rect(), sky);
    QRadialGradient glow(QPointF(340, 190), 260);
    glow.setColorAt(0, QColor(0x2f, 0x6f, 0xb3, 70));
    // The outer stop repeats the inner colour with zero alpha, so only the opacity fades and the
    // hue stays the same.
    glow.setColorAt(1, QColor(0x2f, 0x6f, 0xb3, 0));
    p.fillRect(image.rect(), glow);

    drawWaves(p, QRectF(60, 250, 559, 44), 4, QColor(0x4f, 0xae, 0xf5, 110), 0.0);

    // Pines on both edges, darker the nearer they stand.
    const QColor far(0x17, 0x24, 0x33), near(0x0e, 0x16, 0x20);
    // Feet stand on the image's bottom edge. On each side the far tree comes before the near one,
    // which then overlaps it, and both cover the ends of the waves already painted.
    drawPine(p, QPointF(40, 388), 150, far);
    drawPine(p, QPointF(82, 388), 200, near);
    drawPine(p, QPointF(600, 388), 170, far);
    drawPine(p, QPointF(646, 388), 230, near);

    p.setFont(font(54, true));
    p.setPen(QColor(0, 0, 0, 120));
    // A dark copy three pixels lower goes first and gives the title its shadow.
    p.drawText(QRectF(0, 148, 679, 80).translated(0, 3), Qt::AlignCenter, QStringLiteral("松涛有声"));
    p.setPen(Ink);
    p.drawText(QRectF(0, 148, 679, 80), Qt::AlignCenter, QStringLiteral("松涛有声"));
    QFont small = font(13);
    small.setLetterSpacing(QFont::AbsoluteSpacing, 6);
    p.setFont(small);
    p.setPen(QColor(0x8f, 0xc8, 0xf7));
    p.drawText(QRectF(0, 224, 679, 24), Qt::AlignCenter, QStringLiteral("SONGTAO  ·  听书 评书 电台"));
    return image;
}

QImage paintAbout()
{
    QImage image(440, 350, QImage::Format_RGB32);
    QPainter p(&image);
    p.setRenderHint(QPainter::Antialiasing);
    p.setRenderHint(QPainter::TextAntialiasing);
    QLinearGradient sky(0, 0, 0, 350);
    sky.setColorAt(0, QColor(0x10, 0x1a, 0x2a));
    sky.setColorAt(0.7, QColor(0x1d, 0x33, 0x4f));
    sky.setColorAt(1, QColor(0x0e, 0x14, 0x1c));
    p.fillRect(image.rect(), sky);

    // The moon and its halo.
    QRadialGradient halo(QPointF(330, 80), 90);
    halo.setColorAt(0, QColor(0xf4, 0xe9, 0xc8, 90));
    halo.setColorAt(1, QColor(0xf4, 0xe9, 0xc8, 0));
    p.fillRect(image.rect(), halo);
    p.setPen(Qt::NoPen);
    p.setBrush(QColor(0xf4, 0xec, 0xd2));
    p.drawEllipse(QPointF(330, 80), 30, 30);

    // Stars.
    p.setBrush(QColor(255, 255, 255, 170));
    const QPointF stars[] = { { 40, 40 }, { 96, 72 }, { 150, 28 }, { 212, 58 }, { 260, 24 }, { 400, 40 }, { 30, 120 },
        { 180, 110 }, { 410, 130 } };
    for (const QPointF& star : stars)
        p.drawEllipse(star, 1.2, 1.2);

    // Two ridges of hills.
    QPainterPath back;
    back.moveTo(0, 250);
    back.cubicTo(90, 190, 170, 230, 240, 205);
    back.cubicTo(310, 180, 380, 215, 440, 195);
    // Each ridge runs down to both bottom corners, so the fill reaches the lower edge. The back
    // ridge has to be painted first, or it would cover the front one.
    back.lineTo(440, 350);
    back.lineTo(0, 350);
    back.closeSubpath();
    p.setBrush(QColor(0x19, 0x2a, 0x3e));
    p.drawPath(back);
    QPainterPath front;
    front.moveTo(0, 290);
    front.cubicTo(110, 255, 210, 300, 300, 270);
    front.cubicTo(360, 250, 410, 265, 440, 258);
    front.lineTo(440, 350);
    front.lineTo(0, 350);
    front.closeSubpath();
    p.setBrush(QColor(0x11, 0x1c, 0x29));
    p.drawPath(front);

    const QColor pine(0x0b, 0x12, 0x1a);
    drawPine(p, QPointF(52, 350), 170, pine);
    drawPine(p, QPointF(98, 350), 120, pine);
    drawPine(p, QPointF(378, 350), 150, pine);
    drawPine(p, QPointF(414, 350), 105, pine);

    drawWaves(p, QRectF(130, 150, 180, 36), 3, QColor(0x8f, 0xc8, 0xf7, 150), 1.0);

    p.setFont(font(30, true));
    p.setPen(Ink);
    p.drawText(QRectF(0, 88, 440, 44), Qt::AlignCenter, QStringLiteral("松涛有声"));
    QFont small = font(12);
    small.setLetterSpacing(QFont::AbsoluteSpacing, 4);
    p.setFont(small);
    p.setPen(QColor(0xcf, 0xd6, 0xe0));
    p.drawText(QRectF(0, 300, 440, 24), Qt::AlignCenter, QStringLiteral("风过松林 · 声入人心"));
    return image;
}

// The app centre's left column: a small emblem and the hotkeys to remember.
QImage paintSidePanel()
{
    QImage image(148, 296, QImage::Format_ARGB32_Premultiplied);
    image.fill(Qt::transparent);
    QPainter p(&image);
    p.setRenderHint(QPainter::Antialiasing);
    p.setRenderHint(QPainter::TextAntialiasing);
    const QRectF card(0.5, 0.5, 147, 295);
    QLinearGradient fill(card.topLeft(), card.bottomLeft());
    fill.setColorAt(0, QColor(0x1a, 0x22, 0x2d));
    fill.setColorAt(1, QColor(0x12, 0x17, 0x1e));
    p.setBrush(fill);
    p.setPen(QPen(QColor(0x2c, 0x32, 0x3c), 1));
    p.drawRoundedRect(card, 12, 12);

    // The emblem: a moon over a pine, in a round window.
    p.save();
    QPainterPath window;
    window.addEllipse(QPointF(74, 50), 32, 32);
    // Sky, moon and pine reach beyond the circle: the pine's foot is at y = 86 while the window
    // ends at 82. The clip trims them.
    p.setClipPath(window);
    QLinearGradient sky(0, 18, 0, 82);
    sky.setColorAt(0, QColor(0x1d, 0x3a, 0x5c));
    sky.setColorAt(1, QColor(0x2f, 0x6f, 0xb3));
    p.fillRect(QRectF(40, 16, 70, 70), sky);
    p.setPen(Qt::NoPen);
    p.setBrush(QColor(0xf4, 0xec, 0xd2));
    p.drawEllipse(QPointF(88, 38), 8, 8);
    drawPine(p, QPointF(66, 86), 52, QColor(0x0e, 0x16, 0x20));
    // Also drops the clip; otherwise the ring would lose its outer half and the text below would
    // not appear at all.
    p.restore();
    p.setPen(QPen(QColor(0x4f, 0xae, 0xf5), 1.5));
    p.setBrush(Qt::NoBrush);
    p.drawEllipse(QPointF(74, 50), 32, 32);

    p.setFont(font(14, true));
    p.setPen(Ink);
    p.drawText(QRectF(0, 90, 148, 24), Qt::AlignCenter, QStringLiteral("松涛有声"));
    p.setFont(font(11));
    p.setPen(QColor(0x8d, 0x98, 0xa6));
    p.drawText(QRectF(0, 112, 148, 18), Qt::AlignCenter, QStringLiteral("随时随地 好书相伴"));

    p.setPen(QPen(QColor(0x2c, 0x32, 0x3c), 1));
    p.drawLine(QPointF(14, 140), QPointF(134, 140));
    p.setFont(font(11, true));
    p.setPen(QColor(0x4f, 0xae, 0xf5));
    p.drawText(QRectF(14, 146, 120, 18), Qt::AlignLeft | Qt::AlignVCenter, QStringLiteral("全局热键"));
    const std::pair<const char*, const char*> keys[]
        = { { "Ctrl+F2", "应用中心" }, { "Ctrl+F3", "有声小说" }, { "Ctrl+F4", "电台收听" }, { "Ctrl+F5", "评书大全" },
              { "Alt+A", "显示/隐藏" }, { "Alt+Q", "播放/暂停" }, { "Alt+W", "静音" } };
    // Seven rows of 17 pixels start here, so the last spans 270 to 286. An eighth would end at
    // 303, past the panel's height of 296.
    qreal y = 168;
    for (const auto& [key, action] : keys) {
        p.setFont(font(11));
        p.setPen(QColor(0xcf, 0xd6, 0xe0));
        p.drawText(QRectF(14, y, 64, 16), Qt::AlignLeft | Qt::AlignVCenter, QString::fromUtf8(key));
        p.setPen(QColor(0x8d, 0x98, 0xa6));
        p.drawText(QRectF(74, y, 62, 16), Qt::AlignLeft | Qt::AlignVCenter, QString::fromUtf8(action));
        y += 17;
    }
    return image;
}

// Qt picks the format from the path's extension. A failure is reported and returned, leaving the
// caller to carry on with the other pictures.
bool save(const QImage& image, const QString& path)
{
    if (image.save(path))
        return true;
    std::fprintf(stderr, "cannot write %s\n", qPrintable(path));
    return false;
}

} // namespace

int main(int argc, char** argv)
{
    // Must exist before any text is painted, because Qt's font handling depends on it. It also
    // removes Qt's own options, such as -platform, from argc, so the count is checked afterwards.
    QGuiApplication app(argc, argv);
    if (argc != 2) {
        std::fprintf(stderr, "usage: make-pictures <resources/pictures folder>\n");
        return 2;
    }
    const QDir out(QString::fromLocal8Bit(argv[1]));
    // Creates missing parent folders too, including the output folder itself. The result is not
    // looked at here; if the folder is missing, the saves fail and are reported.
    out.mkpath(QStringLiteral("appcentre"));

    // The order has no effect on the result, since the number names the file. There is no entry
    // numbered 4, so no button4.png is written.
    const Tile tiles[] = {
        { 1, "有声小说", QColor(0x2f, 0x6f, 0xb3), bookGlyph },
        { 10, "电台收听", QColor(0x1f, 0x8a, 0x80), radioGlyph },
        { 2, "评书大全", QColor(0xb8, 0x52, 0x3a), fanGlyph },
        { 5, "儿歌", QColor(0xc8, 0x5a, 0x7c), nurseryGlyph },
        { 6, "人文", QColor(0x4f, 0x86, 0x3e), hallGlyph },
        { 7, "笑话", QColor(0xc2, 0x86, 0x22), smileGlyph },
        { 3, "相声艺术", QColor(0x7a, 0x4f, 0xb0), bubblesGlyph },
        { 8, "最近收听", QColor(0x9a, 0x6a, 0x28), recentGlyph },
        { 9, "在线音乐", QColor(0x3d, 0x5c, 0xc0), [](QPainter& p) { noteGlyph(p, false); } },
        { 11, "敬请期待", QColor(), comingGlyph, true },
        { 12, "网络电视", QColor(0x22, 0x7a, 0xa8), tvGlyph },
        { 13, "收藏中心", QColor(0xb0, 0x3a, 0x52), favouriteGlyph },
        { 14, "系统设置", QColor(0x55, 0x62, 0x72), gearGlyph },
        { 15, "搜索小说", QColor(0x2a, 0x80, 0x9c), searchGlyph },
    };
    // The &= operator does not short-circuit, so every picture is still painted and saved after an
    // earlier failure, and one failure is enough for exit code 1.
    bool ok = true;
    for (const Tile& tile : tiles)
        ok &= save(paintTile(tile), out.filePath(QStringLiteral("appcentre/button%1.png").arg(tile.number)));
    ok &= save(paintSidePanel(), out.filePath(QStringLiteral("appcentre/side.png")));
    ok &= save(paintSplash(), out.filePath(QStringLiteral("splash.png")));
    ok &= save(paintAbout(), out.filePath(QStringLiteral("about.png")));
    return ok ? 0 : 1;
}
