// Corpus conformance runner: renders every case of the visual corpus with the engine and compares
// it with the reference pictures (see README.md for the metric); with --traces it runs the script
// corpus instead, comparing each case's trace output with its output.txt (and its pictures where
// the case names any).
//
//   swf_conformance [--corpus DIR] [--traces] [--out DIR] [--record FILE] [--filter TEXT] [--jobs N]
//                   [--timeout SECONDS] [--write-record]
//   swf_conformance --case DIR [--traces] [--out DIR]     (one case, in a child process of the above)
//
// Each case runs in its own child process with a time limit, so a crash or a hang in one case is
// reported as that case's failure and the others still run.

#include "case_setup.h"
#include "image_compare.h"
#include "output_compare.h"

#include "swf/input_script.h"
#include "swf/movie.h"

#include <QCoreApplication>
#include <QDir>
#include <QDirIterator>
#include <QElapsedTimer>
#include <QFile>
#include <QFileInfo>
#include <QGuiApplication>
#include <QProcess>
#include <QTextStream>

#include <algorithm>
#include <cstdio>
#include <deque>
#include <memory>

#ifndef LK_CORPUS_DIR
#define LK_CORPUS_DIR ""
#endif

namespace {

constexpr int kSkipExitCode = 77;
constexpr char kResultTag[] = "RESULT ";

QTextStream& out()
{
    static QTextStream s(stdout);
    return s;
}

struct Options {
    QString corpus;
    QString outDir;
    QString recordFile;
    QString filter;
    QString singleCase;
    int jobs = 2;
    int timeoutSeconds = 60;
    bool writeRecord = false;
    bool traces = false; // the script corpus: compare trace output, pictures only where named
};

// ---- one case (child process) ------------------------------------------------------------------

struct ImageOutcome {
    bool matched = false;
    double percent = 100;
    QString note;
};

QString safeName(QString name) { return name.replace(u'/', u'_'); }

// One line for the report: control characters shown, long lines cut.
QString shown(QString line)
{
    if (line.size() > 120)
        line = line.left(117) + QStringLiteral("...");
    for (QChar& c : line)
        if (c.unicode() < 32)
            c = u'?';
    return line;
}

// Runs the case, compares its trace output (script corpus) and each picture, and prints one
// RESULT line for the parent: "RESULT PASS|FAIL <differing percent> <details>".
// A browser navigation as the suite's player logged it.
QString navigationLog(const swf::HostRequest& r)
{
    QString out = QStringLiteral("Navigator::navigate_to_url:\n  URL: %1\n  Target: %2\n").arg(r.url, r.target);
    if (!r.method.isEmpty() && r.method != u"GET") {
        out += QStringLiteral("  Method: %1\n").arg(r.method);
        for (const auto& [name, value] : r.variables)
            out += QStringLiteral("  Param: %1=%2\n").arg(name, value);
    }
    return out;
}

int runOneCase(const QString& caseDir, const QString& outRoot, bool traces)
{
    auto report = [](bool pass, double percent, const QString& details) {
        out() << kResultTag << (pass ? "PASS " : "FAIL ") << QString::number(percent, 'f', 2) << ' ' << details
              << Qt::endl;
        return 0;
    };

    QFile tomlFile(caseDir + "/test.toml");
    if (!tomlFile.open(QIODevice::ReadOnly))
        return report(false, 100, QStringLiteral("no test.toml"));
    const conformance::CaseSetup setup = conformance::parseCaseToml(QString::fromUtf8(tomlFile.readAll()));

    QString error;
    std::shared_ptr<const swf::Movie> movie = swf::Movie::loadFile(caseDir + "/test.swf", &error);
    if (!movie)
        return report(false, 100, "load failed: " + error);

    std::vector<swf::InputEvent> events;
    if (traces && QFileInfo::exists(caseDir + "/input.json")) {
        QFile inputFile(caseDir + "/input.json");
        QString inputError;
        if (inputFile.open(QIODevice::ReadOnly))
            events = swf::parseInputScript(inputFile.readAll(), &inputError);
        if (!inputError.isEmpty())
            return report(false, 100, inputError);
    }
    // The script corpus compares pictures only where the case asks for them; a picture case that
    // asks for no picture but holds the expected trace output is checked by its output instead.
    std::vector<conformance::ImageComparison> images = setup.images;
    if (!traces && !setup.namesImages && QFileInfo::exists(caseDir + "/output.txt")
        && !QFileInfo::exists(caseDir + "/output.expected.png"))
        traces = true;
    if (traces && !setup.namesImages)
        images.clear();
    // Pointer positions are device pixels of the case's viewport: its logical pixels times the
    // scale factor, the stage shown whole and centred in it.
    if (setup.screenWidth > 0 && setup.screenHeight > 0) {
        const double stageW = movie->info().stageWidth(), stageH = movie->info().stageHeight();
        const double fit =
            stageW > 0 && stageH > 0 ? std::min(setup.screenWidth / stageW, setup.screenHeight / stageH) : 1.0;
        const QPointF offset((setup.screenWidth - stageW * fit) / 2, (setup.screenHeight - stageH * fit) / 2);
        for (swf::InputEvent& e : events)
            e.pos = (e.pos / setup.viewportScale - offset) / fit;
    }

    swf::Player player(movie);
    QString traceText;
    player.setTraceHandler([&traceText](const QString& line) {
        traceText += line;
        traceText += u'\n';
    });
    // Requests are refused; a case that logs them prints each where it happens, as the suite's
    // own player did.
    player.setHostRequestHandler([&traceText, logFetch = setup.logFetch](const swf::HostRequest& r) {
        if (logFetch && r.kind == swf::HostRequest::Kind::OpenUrl)
            traceText += navigationLog(r);
        return false;
    });
    player.setScreenResolution(setup.screenWidth, setup.screenHeight);
    const QRgb background = movie->info().background.toQColor().rgba() | 0xff000000u;

    int lastFrame = setup.numFrames;
    for (const conformance::ImageComparison& image : images)
        lastFrame = std::max(lastFrame, image.trigger.value_or(1));

    QDir outDir(outRoot);
    if (!outRoot.isEmpty())
        outDir.mkpath(QStringLiteral("."));

    std::vector<ImageOutcome> outcomes(images.size());
    std::vector<bool> done(images.size(), false);
    // A new player shows the first frame. Input events follow it in order; each wait runs one more
    // frame; the frames still missing after the list run at the end. Pictures are taken at their
    // trigger frames.
    size_t nextEvent = 0;
    auto nextFrame = [&](int frame) {
        if (frame == 1)
            return true;
        while (nextEvent < events.size() && events[nextEvent].kind != swf::InputEvent::Kind::Wait)
            swf::deliverInput(player, events[nextEvent++]);
        if (nextEvent < events.size()) {
            ++nextEvent;
            return true;
        }
        return frame <= lastFrame;
    };
    for (int frame = 1; nextFrame(frame); ++frame) {
        if (frame > 1) {
            // The movie's clock and its sound move together, so sounds end when they would.
            player.advanceAudio(1000.0 / std::max(1.0, double(movie->info().frameRate)));
            player.advance();
        }
        for (size_t i = 0; i < images.size(); ++i) {
            const conformance::ImageComparison& image = images[i];
            if (done[i] || image.trigger.value_or(setup.numFrames) != frame)
                continue;
            done[i] = true;
            ImageOutcome& outcome = outcomes[i];
            QImage expected(caseDir + "/" + image.name + ".expected.png");
            if (expected.isNull()) {
                outcome.note = image.name + ": no reference picture";
                continue;
            }
            QImage actual = player.snapshot(expected.size(), swf::ScaleMode::ShowAll);
            if (!outRoot.isEmpty())
                actual.save(outDir.filePath(image.name + ".actual.png"));
            outcome.matched = true;
            outcome.percent = 0;
            for (const conformance::Check& check : image.checks) {
                conformance::Comparison cmp = conformance::compareImages(
                    actual, expected, conformance::channelThreshold(check.tolerance), background);
                if (!cmp.sizeMatches) {
                    outcome.matched = false;
                    outcome.percent = 100;
                    outcome.note = image.name + ": render has the wrong size";
                    break;
                }
                outcome.percent = std::max(outcome.percent, cmp.differingPercent());
                if (cmp.differing > conformance::allowedOutliers(cmp.total, check.maxOutliers))
                    outcome.matched = false;
                if (!outRoot.isEmpty() && &check == &image.checks.front())
                    cmp.diff.save(outDir.filePath(image.name + ".diff.png"));
            }
        }
    }

    (void)player.currentFrame(); // shows the first frame (runs its scripts) when nothing else did
    bool pass = true;
    double worst = 0;
    QStringList notes;
    if (traces) {
        QFile expectedFile(caseDir + "/output.txt");
        QString expected =
            expectedFile.open(QIODevice::ReadOnly) ? QString::fromUtf8(expectedFile.readAll()) : QString();
        if (!outRoot.isEmpty()) {
            QFile actualFile(outDir.filePath(QStringLiteral("output.actual.txt")));
            if (actualFile.open(QIODevice::WriteOnly | QIODevice::Truncate))
                actualFile.write(traceText.toUtf8());
        }
        conformance::OutputComparison cmp = conformance::compareOutput(expected, traceText, setup.approximations);
        if (!cmp.equal) {
            pass = false;
            worst = 100;
            notes << QStringLiteral("line %1: expected \"%2\", got \"%3\"")
                         .arg(cmp.firstDifference + 1)
                         .arg(shown(cmp.expectedLine), shown(cmp.actualLine));
        }
    }
    for (size_t i = 0; i < outcomes.size(); ++i) {
        pass = pass && outcomes[i].matched;
        worst = std::max(worst, outcomes[i].percent);
        if (!outcomes[i].note.isEmpty())
            notes << outcomes[i].note;
    }
    if (images.size() > 1) {
        int matched =
            int(std::count_if(outcomes.begin(), outcomes.end(), [](const ImageOutcome& o) { return o.matched; }));
        notes.prepend(QStringLiteral("%1/%2 pictures match").arg(matched).arg(outcomes.size()));
    }
    return report(pass, worst, notes.join(QStringLiteral("; ")));
}

// ---- the whole corpus (parent process) ---------------------------------------------------------

struct CaseRun {
    QString name; // path below the corpus folder
    QString dir;
    std::unique_ptr<QProcess> process;
    QElapsedTimer clock;
    bool pass = false;
    QString line;
};

QStringList findCases(const QString& corpus, const QString& filter)
{
    QStringList names;
    QDirIterator it(corpus, {QStringLiteral("test.toml")}, QDir::Files, QDirIterator::Subdirectories);
    while (it.hasNext()) {
        QString dir = QFileInfo(it.next()).absolutePath();
        QString name = QDir(corpus).relativeFilePath(dir);
        if (filter.isEmpty() || name.contains(filter))
            names << name;
    }
    names.sort();
    return names;
}

void finish(CaseRun& run, bool knownFailure)
{
    QProcess& p = *run.process;
    QString result;
    const QStringList lines = QString::fromUtf8(p.readAllStandardOutput()).split(u'\n');
    for (const QString& l : lines)
        if (l.startsWith(QLatin1String(kResultTag)))
            result = l.mid(int(qstrlen(kResultTag))).trimmed();

    QString verdict, percent = QStringLiteral("100.00"), details;
    if (!result.isEmpty()) {
        QStringList parts = result.split(u' ');
        verdict = parts.value(0);
        percent = parts.value(1);
        details = parts.mid(2).join(u' ');
    } else if (p.exitStatus() == QProcess::CrashExit) {
        verdict = QStringLiteral("FAIL");
        details = QStringLiteral("crashed");
    } else {
        verdict = QStringLiteral("FAIL");
        details = QStringLiteral("no result (exit code %1)").arg(p.exitCode());
    }
    run.pass = verdict == u"PASS";
    if (knownFailure)
        details = details.isEmpty() ? QStringLiteral("known failure of the reference")
                                    : details + QStringLiteral("; known failure of the reference");
    run.line = QStringLiteral("%1 %2 %3%").arg(run.pass ? "PASS" : "FAIL", run.name, percent);
    if (!details.isEmpty())
        run.line += QStringLiteral("  (") + details + u')';
}

// The record: the number of passing cases on its first line, then (from --write-record) the
// names of the cases that passed, one a line.
int readRecord(const QString& path, bool* found, QStringList* names)
{
    QFile f(path);
    *found = f.open(QIODevice::ReadOnly);
    if (!*found)
        return 0;
    QStringList lines = QString::fromUtf8(f.readAll()).split(u'\n', Qt::SkipEmptyParts);
    if (lines.isEmpty())
        return 0;
    for (qsizetype i = 1; i < lines.size(); ++i)
        *names << lines[i].trimmed();
    return lines.front().trimmed().section(u' ', 0, 0).toInt();
}

int runCorpus(const Options& opt)
{
    if (opt.corpus.isEmpty() || !QFileInfo(opt.corpus).isDir()) {
        out() << "corpus folder not found: " << (opt.corpus.isEmpty() ? "(none given)" : opt.corpus) << " - skipping"
              << Qt::endl;
        return kSkipExitCode;
    }
    const QStringList names = findCases(opt.corpus, opt.filter);
    if (names.isEmpty()) {
        out() << "no cases under " << opt.corpus << " - skipping" << Qt::endl;
        return kSkipExitCode;
    }

    std::deque<CaseRun> queue;
    for (const QString& n : names)
        queue.push_back(CaseRun{n, QDir(opt.corpus).filePath(n), nullptr, {}, false, {}});
    std::vector<CaseRun*> running;
    const QString self = QCoreApplication::applicationFilePath();

    std::vector<std::unique_ptr<CaseRun>> pool;
    while (!queue.empty() || !running.empty()) {
        while (!queue.empty() && int(running.size()) < std::max(1, opt.jobs)) {
            pool.push_back(std::make_unique<CaseRun>(std::move(queue.front())));
            queue.pop_front();
            CaseRun* run = pool.back().get();
            run->process = std::make_unique<QProcess>();
            run->process->setProcessChannelMode(QProcess::SeparateChannels);
            run->process->setStandardErrorFile(QProcess::nullDevice());
            QStringList args{QStringLiteral("--case"), run->dir};
            if (opt.traces)
                args << QStringLiteral("--traces");
            if (!opt.outDir.isEmpty())
                args << QStringLiteral("--out") << QDir(opt.outDir).filePath(safeName(run->name));
            run->process->start(self, args);
            run->clock.start();
            running.push_back(run);
        }
        for (auto it = running.begin(); it != running.end();) {
            CaseRun* run = *it;
            bool ended = run->process->waitForFinished(20) || run->process->state() == QProcess::NotRunning;
            bool timedOut = !ended && run->clock.elapsed() > qint64(opt.timeoutSeconds) * 1000;
            if (!ended && !timedOut) {
                ++it;
                continue;
            }
            QFile toml(run->dir + "/test.toml");
            bool known = toml.open(QIODevice::ReadOnly)
                         && conformance::parseCaseToml(QString::fromUtf8(toml.readAll())).knownFailure;
            if (timedOut) {
                run->process->kill();
                run->process->waitForFinished(5000);
                run->pass = false;
                run->line =
                    QStringLiteral("FAIL %1 100.00%  (timed out after %2 s)").arg(run->name).arg(opt.timeoutSeconds);
            } else {
                finish(*run, known);
            }
            out() << run->line << Qt::endl;
            it = running.erase(it);
        }
    }

    int passes = 0;
    for (const auto& run : pool)
        passes += run->pass ? 1 : 0;
    const int total = int(pool.size());
    out() << passes << '/' << total << " cases pass" << Qt::endl;
    if (!opt.outDir.isEmpty())
        out() << "renders and diff pictures: " << QDir(opt.outDir).absolutePath() << Qt::endl;

    if (opt.recordFile.isEmpty() || !opt.filter.isEmpty())
        return 0; // a partial run proves nothing about the record
    bool found = false;
    QStringList recordedNames;
    const int record = readRecord(opt.recordFile, &found, &recordedNames);
    QStringList passedNames;
    for (const auto& run : pool)
        if (run->pass)
            passedNames << run->name;
    passedNames.sort();
    if (opt.writeRecord) {
        QFile f(opt.recordFile);
        if (f.open(QIODevice::WriteOnly | QIODevice::Truncate)) {
            f.write(QByteArray::number(passes) + '\n');
            if (opt.traces)
                f.write(passedNames.join(u'\n').toUtf8() + '\n');
            out() << "record set to " << passes << Qt::endl;
        }
        return 0;
    }
    for (const QString& name : recordedNames)
        if (!passedNames.contains(name))
            out() << "no longer passes: " << name << Qt::endl;
    if (!found)
        out() << "no pass record at " << opt.recordFile << "; treating it as 0" << Qt::endl;
    if (passes < record) {
        out() << "FAILED: " << passes << " cases pass, fewer than the " << record << " recorded" << Qt::endl;
        return 1;
    }
    if (passes > record)
        out() << "more cases pass than the " << record << " recorded: raise " << opt.recordFile << Qt::endl;
    return 0;
}

bool parseArgs(const QStringList& args, Options& opt, QString* error)
{
    for (int i = 1; i < args.size(); ++i) {
        const QString& a = args[i];
        auto value = [&](QString& target) {
            if (i + 1 >= args.size()) {
                *error = a + QStringLiteral(" needs a value");
                return false;
            }
            target = args[++i];
            return true;
        };
        QString number;
        if (a == u"--corpus") {
            if (!value(opt.corpus))
                return false;
        } else if (a == u"--out") {
            if (!value(opt.outDir))
                return false;
        } else if (a == u"--record") {
            if (!value(opt.recordFile))
                return false;
        } else if (a == u"--filter") {
            if (!value(opt.filter))
                return false;
        } else if (a == u"--case") {
            if (!value(opt.singleCase))
                return false;
        } else if (a == u"--jobs") {
            if (!value(number))
                return false;
            opt.jobs = std::max(1, number.toInt());
        } else if (a == u"--timeout") {
            if (!value(number))
                return false;
            opt.timeoutSeconds = std::max(1, number.toInt());
        } else if (a == u"--write-record") {
            opt.writeRecord = true;
        } else if (a == u"--traces") {
            opt.traces = true;
        } else {
            *error = QStringLiteral("unknown argument: ") + a;
            return false;
        }
    }
    return true;
}

} // namespace

int main(int argc, char** argv)
{
    QStringList args;
    for (int i = 0; i < argc; ++i)
        args << QString::fromLocal8Bit(argv[i]);
    Options opt;
    QString error;
    if (!parseArgs(args, opt, &error)) {
        std::fprintf(stderr, "swf_conformance: %s\n", qPrintable(error));
        return 2;
    }
    if (opt.corpus.isEmpty() && !QString::fromUtf8(LK_CORPUS_DIR).isEmpty())
        opt.corpus =
            QString::fromUtf8(LK_CORPUS_DIR) + (opt.traces ? QStringLiteral("/avm1") : QStringLiteral("/visual"));
    if (!opt.singleCase.isEmpty()) {
        // Text fields fall back to device fonts, which need a GUI application (no display).
        if (qEnvironmentVariableIsEmpty("QT_QPA_PLATFORM"))
            qputenv("QT_QPA_PLATFORM", "offscreen");
        QGuiApplication app(argc, argv);
        swf::setDeviceFontProvider(std::make_shared<swf::SystemDeviceFonts>());
        return runOneCase(opt.singleCase, opt.outDir, opt.traces);
    }
    QCoreApplication app(argc, argv);
    return runCorpus(opt);
}
