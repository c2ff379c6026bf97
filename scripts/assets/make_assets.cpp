// Draws the pictures shipped in data/: the program icon at the theme's sizes and the
// "Mouse & Keyboard Use" picture (Tips.db). Run by scripts/assets/make-assets.sh when the
// design or the tips change; the results are kept in the repository.
#include <QDir>
#include <QGuiApplication>
#include <QImage>
#include <QLinearGradient>
#include <QPainter>
#include <QPainterPath>

namespace {

// Draws two designs with QPainter and saves them as PNG files below a data folder. The icon is
// drawn anew for each theme size from one set of coordinates, rather than scaled from a finished
// picture, and the tips picture draws it once more beside its title. The tips text is a table
// inside its drawing function, which first counts the rows to fix the image height and then paints
// downwards. The first save that fails ends the run with exit code 1.
QImage Icon(int size)
{
    QImage image(size, size, QImage::Format_ARGB32_Premultiplied);
    // A new QImage holds undefined pixels, so it is cleared first; the corners outside the rounded
    // square then stay see-through.
    image.fill(Qt::transparent);
    QPainter p(&image);
    p.setRenderHint(QPainter::Antialiasing);
    // All coordinates below are on a 256 unit grid. At size 16 the factor is 0.0625, so the 8 unit
    // outline of the kite comes out half a pixel wide.
    p.scale(size / 256.0, size / 256.0);
    QLinearGradient bg(0, 0, 256, 256);
    bg.setColorAt(0, QColor(0x3b, 0x7b, 0xe0));
    bg.setColorAt(1, QColor(0x1b, 0x3f, 0x8f));
    p.setPen(Qt::NoPen);
    p.setBrush(bg);
    p.drawRoundedRect(QRectF(12, 12, 232, 232), 44, 44);
    // The gradient runs from 34 to 212, the top and bottom corners of the kite; move them
    // together.
    QLinearGradient kite(0, 34, 0, 212);
    kite.setColorAt(0, QColor(0xff, 0xe2, 0x7a));
    kite.setColorAt(1, QColor(0xf2, 0x9a, 0x2e));
    QPainterPath path;
    path.moveTo(128, 34);
    path.lineTo(196, 112);
    path.lineTo(128, 212);
    path.lineTo(60, 112);
    path.closeSubpath();
    p.setBrush(kite);
    p.setPen(QPen(Qt::white, 8, Qt::SolidLine, Qt::RoundCap, Qt::RoundJoin));
    p.drawPath(path);
    p.setPen(QPen(QColor(255, 255, 255, 180), 5));
    p.drawLine(128, 34, 128, 212);
    p.drawLine(60, 112, 196, 112);
    // The translucent pen of the cross lines is still set and would outline the triangle.
    p.setPen(Qt::NoPen);
    p.setBrush(QColor(0x1b, 0x3f, 0x8f));
    p.drawPolygon(QPolygonF({QPointF(110, 140), QPointF(110, 184), QPointF(148, 162)}));
    return image;
}

struct Row {
    const char* key;
    const char* action;
};
// The initializer_list does not own its rows. They live as long as the array in Tips that is
// initialised with them, so a Section must not be kept beyond that function.
struct Section {
    const char* title;
    std::initializer_list<Row> rows;
};

QImage Tips()
{
    const Section sections[] = {
        {"Anywhere",
         {{"F1", "this window"},
          {"F12", "settings"},
          {"Esc", "leave full screen, or close the program"},
          {"Alt+X", "close the program"},
          {"Ctrl+Enter", "browser view / windowed view"},
          {"Alt+1 ... Alt+9", "open with external program 1 to 9"}}},
        {"In the file list",
         {{"Enter, double click", "open the folder, or play the movie full screen"},
          {"F", "full screen"},
          {"Backspace, Alt+Left", "back to the previous folder"},
          {"Alt+Right", "forward"},
          {"F5", "refresh the folder"},
          {"F2", "rename"},
          {"Del", "delete the selected items"},
          {"C / M", "copy / move to a folder"},
          {"E", "open with the first external program"},
          {"W", "show the folder in the file manager"},
          {"Ctrl+A / Ctrl+D", "select all / select none"},
          {"Ctrl+C, Ctrl+X, Ctrl+V", "copy, cut, paste files"},
          {"Middle button", "full screen"},
          {"Right button", "file menu, or folder menu"}}},
        {"While a movie plays",
         {{"Enter", "full screen on and off"},
          {"Page Down / Page Up", "next / previous movie"},
          {"F2", "rename the movie"},
          {"Del", "delete the movie"},
          {"Middle button", "full screen on and off"},
          {"Right button", "player menu"},
          {"Wheel on the sliders", "seek through the movie, change the volume"}}},
        {"In full screen",
         {{"Pointer at the left edge", "the file list slides in"},
          {"Pointer at the bottom edge", "the transport bar slides in"},
          {"Esc", "back to the window"}}},
    };
    const int width = 740;
    int rows = 0;
    for (const Section& s : sections)
        rows += int(s.rows.size());
    // Must leave room for what the loop below uses, as the image cannot grow later. A section
    // takes 16 + 30 = 46 pixels there against the 56 counted here, and a row takes 26 in both.
    // With 4 sections and 30 rows the height is 90 + 224 + 780 + 40 = 1134, and the last row ends
    // at 1054.
    const int height = 90 + int(std::size(sections)) * 56 + rows * 26 + 40;
    QImage image(width, height, QImage::Format_RGB32);
    image.fill(Qt::white);
    QPainter p(&image);
    p.setRenderHint(QPainter::Antialiasing);
    p.setRenderHint(QPainter::TextAntialiasing);
    p.drawImage(24, 20, Icon(48));
    QFont title(QStringLiteral("Sans Serif"), 18, QFont::Bold);
    p.setFont(title);
    p.setPen(QColor(0x31, 0x6a, 0xc5));
    // Without Qt::TextShowMnemonic, drawText paints the ampersand as it stands. The rectangle has
    // the icon's top and height, so the two are centred on one line.
    p.drawText(QRect(84, 20, width - 100, 48), Qt::AlignVCenter, QStringLiteral("Mouse & Keyboard Use"));
    int y = 90;
    QFont head(QStringLiteral("Sans Serif"), 12, QFont::Bold);
    QFont keyFont(QStringLiteral("Sans Serif"), 10, QFont::Bold);
    QFont text(QStringLiteral("Sans Serif"), 10);
    for (const Section& s : sections) {
        y += 16;
        p.setFont(head);
        p.setPen(QColor(0x1b, 0x3f, 0x8f));
        p.drawText(QRect(24, y, width - 48, 26), Qt::AlignVCenter, QString::fromUtf8(s.title));
        y += 30;
        p.setPen(QColor(0xc0, 0xc0, 0xc0));
        p.drawLine(24, y - 4, width - 24, y - 4);
        for (const Row& r : s.rows) {
            p.setFont(keyFont);
            p.setPen(QColor(0x30, 0x30, 0x30));
            // The key column ends at 290 and the action column starts at 300. No wrap flag is
            // given, so a longer text has to fit its column on one line.
            p.drawText(QRect(40, y, 250, 24), Qt::AlignVCenter, QString::fromUtf8(r.key));
            p.setFont(text);
            p.drawText(QRect(300, y, width - 330, 24), Qt::AlignVCenter, QString::fromUtf8(r.action));
            y += 26;
        }
    }
    p.setFont(text);
    p.setPen(QColor(0x60, 0x60, 0x60));
    // Placed from the bottom edge, not from y, so the spare pixels of the sections end up above
    // it.
    p.drawText(QRect(24, height - 36, width - 48, 24), Qt::AlignVCenter,
               QStringLiteral("More in the manual: Help > Documentation."));
    return image;
}

} // namespace

int main(int argc, char* argv[])
{
    // Drawing text in Tips needs the font system, which exists only once there is a
    // QGuiApplication.
    QGuiApplication app(argc, argv);
    const QString data = argc > 1 ? QString::fromLocal8Bit(argv[1]) : QStringLiteral("data");
    for (int size : {16, 24, 32, 48, 64, 128, 256, 512}) {
        const QString folder = QStringLiteral("%1/icons/hicolor/%2x%2/apps").arg(data).arg(size);
        // The result is not checked: if the folder cannot be made, the save below fails and ends
        // the run.
        QDir().mkpath(folder);
        if (!Icon(size).save(folder + QStringLiteral("/lumenkite.png"), "PNG"))
            return 1;
    }
    // The tips picture keeps the name the program looks for; its content is a PNG.
    return Tips().save(data + QStringLiteral("/Tips.db"), "PNG") ? 0 : 1;
}
