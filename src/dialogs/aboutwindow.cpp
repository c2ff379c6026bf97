/*
 * Builds the about box: static helpers compose the version, engine and licence texts, and the
 * constructor puts them into a window of fixed size. The helpers need no window, so the texts can
 * be had without opening one. Close and the handled keys end the dialog as accepted, while the
 * documentation button only emits a signal and leaves the box open.
 */
#include "dialogs/aboutwindow.h"

#include "swf/format/version.h"

#include <QKeyEvent>
#include <QLabel>
#include <QPushButton>
#include <QTextBrowser>
#include <QtGlobal>

#include <sqlite3.h>
#include <zlib.h>

namespace {

constexpr int kClientWidth = 440;
constexpr int kClientHeight = 400;

} // namespace

QString TAboutWindow::VersionText() { return tr("Version %1").arg(QStringLiteral("2.2")); }

QString TAboutWindow::EngineText()
{
    // The first arg fills %1 with the engine name and the second fills %2 with the highest
    // version. A translation may move the markers but has to keep both.
    return tr("Movies play in the built-in %1: Flash movies (.swf) of versions 1 to %2, plain or compressed "
              "(zlib or LZMA), with shapes, bitmaps, texts, buttons, sounds and ActionScript 1 and 2. "
              "Movies never reach the network and never start programs.")
        .arg(QString::fromLatin1(swf::engineName()))
        .arg(swf::kHighestKnownVersion);
}

QString TAboutWindow::LicencesHtml()
{
    // Versions given here are asked of the libraries at run time, so with shared libraries they
    // name the ones loaded, which may differ from those built against. An empty version means that
    // none is shown.
    const struct {
        QString name;
        QString version;
        QString licence;
    } libraries[] = {
        {QStringLiteral("Qt"), QString::fromLatin1(qVersion()), tr("GNU Lesser General Public License, version 3")},
        {QStringLiteral("SQLite"), QString::fromLatin1(sqlite3_libversion()), tr("public domain")},
        {QStringLiteral("libjpeg-turbo"), QString(),
         tr("IJG licence and modified (3-clause) BSD licence; this software is based in part on the work of the "
            "Independent JPEG Group")},
        {QStringLiteral("zlib"), QString::fromLatin1(zlibVersion()), tr("zlib licence")},
        {QStringLiteral("liblzma (XZ Utils)"), QString(), tr("public domain / BSD Zero Clause licence")},
#ifdef LK_HAVE_PULSE
        {QStringLiteral("PulseAudio client library"), QString(),
         tr("GNU Lesser General Public License, version 2.1 or later")},
#endif
    };
    QString html =
        QStringLiteral("<p>") + tr("Lumenkite Flash Player is built on these libraries:") + QStringLiteral("</p><ul>");
    for (const auto& library : libraries) {
        // Each table text is escaped because the result is read as HTML: a "<" or "&" in a
        // translated licence would otherwise be taken as markup.
        html += QStringLiteral("<li><b>") + library.name.toHtmlEscaped() + QStringLiteral("</b>");
        if (!library.version.isEmpty())
            html += QLatin1Char(' ') + library.version.toHtmlEscaped();
        html += QStringLiteral(": ") + library.licence.toHtmlEscaped() + QStringLiteral("</li>");
    }
    html += QStringLiteral("</ul>");
    return html;
}

TAboutWindow::TAboutWindow(QWidget* parent) : QDialog(parent)
{
    setObjectName(QStringLiteral("TAboutWindow"));
    setWindowTitle(tr("About"));
    // CustomizeWindowHint switches off the default title bar hints, so only those listed here are
    // asked for: a title, without a close button.
    setWindowFlags(Qt::Dialog | Qt::MSWindowsFixedSizeDialogHint | Qt::WindowTitleHint | Qt::CustomizeWindowHint);
    // There is no layout: every child is placed by hand against these two constants. The licence
    // box ends at 166 + 180 = 346 and the buttons start at 400 - 40 = 360, so a taller text above
    // means moving everything below it.
    setFixedSize(kClientWidth, kClientHeight);

    auto* title = new QLabel(tr("Lumenkite Flash Player for Linux"), this);
    QFont bold = title->font();
    bold.setBold(true);
    bold.setPointSize(bold.pointSize() + 2);
    title->setFont(bold);
    title->setGeometry(16, 12, kClientWidth - 32, 24);

    auto* version = new QLabel(VersionText(), this);
    version->setObjectName(QStringLiteral("VersionLabel"));
    version->setGeometry(16, 40, kClientWidth - 32, 18);

    auto* promise = new QLabel(tr("No Adware   No Spyware   No Viruses"), this);
    promise->setStyleSheet(QStringLiteral("color: blue;"));
    promise->setGeometry(16, 62, kClientWidth - 32, 18);

    auto* engine = new QLabel(EngineText(), this);
    engine->setObjectName(QStringLiteral("EngineLabel"));
    engine->setWordWrap(true);
    engine->setGeometry(16, 88, kClientWidth - 32, 72);

    auto* licences = new QTextBrowser(this);
    licences->setObjectName(QStringLiteral("Licences"));
    licences->setHtml(LicencesHtml());
    // Without this a click on a link would make the browser load the target in place of the
    // licences.
    licences->setOpenLinks(false);
    licences->setGeometry(16, 166, kClientWidth - 32, 180);

    FBntDocumentation = new QPushButton(tr("Documentation"), this);
    FBntDocumentation->setObjectName(QStringLiteral("BntDocumentation"));
    FBntDocumentation->setGeometry(16, kClientHeight - 40, 120, 28);
    FBntClose = new QPushButton(tr("Close"), this);
    FBntClose->setObjectName(QStringLiteral("BntClose"));
    FBntClose->setGeometry(kClientWidth - 100, kClientHeight - 40, 84, 28);
    FBntClose->setDefault(true);
    connect(FBntClose, &QPushButton::clicked, this, &QDialog::accept);
    // Signal to signal: the dialog opens nothing itself, so whoever creates it has to connect to
    // DocumentationRequested.
    connect(FBntDocumentation, &QPushButton::clicked, this, &TAboutWindow::DocumentationRequested);
}

void TAboutWindow::keyPressEvent(QKeyEvent* event)
{
    // Escape is caught here because QDialog would reject on it; this way each of these keys gives
    // the same result as the Close button. Other keys keep their usual handling.
    if (event->key() == Qt::Key_Return || event->key() == Qt::Key_Enter || event->key() == Qt::Key_Escape) {
        accept();
        return;
    }
    QDialog::keyPressEvent(event);
}
