#pragma once
// What one corpus case asks for, read from its test.toml. Only the few keys the runner uses are
// understood; everything else in the file is skipped.

#include <QString>
#include <QStringList>

#include <optional>
#include <vector>

namespace conformance {

struct Check {
    int tolerance = 0;   // largest per-channel difference the reference renderer allowed
    int maxOutliers = 0; // pixels allowed beyond it
};

struct ImageComparison {
    QString name;               // the picture is NAME.expected.png
    std::optional<int> trigger; // frame (1-based) at which it is taken; the last frame when absent
    std::vector<Check> checks;  // all must hold; never empty after parsing
    bool knownFailure = false;
};

// How numbers in the trace output may differ from the expected output.
struct Approximations {
    double epsilon = 0;
    bool bareNumbers = false;   // every number of a line may differ by epsilon
    QStringList numberPatterns; // else only what these regular expressions capture
    bool any() const { return bareNumbers || !numberPatterns.isEmpty(); }
};

struct CaseSetup {
    int numFrames = 1;                   // num_frames, or num_ticks (one frame per tick)
    bool ticks = false;                  // the count was given as num_ticks
    std::vector<ImageComparison> images; // in file order; one "output" when the file names none
    bool namesImages = false;            // the file itself asks for picture comparisons
    Approximations approximations;
    bool knownFailure = false;             // the case or any of its pictures is marked known_failure
    bool logFetch = false;                 // the movie's URL requests are printed among its trace lines
    int screenWidth = 0, screenHeight = 0; // the screen the case's player reported, when given
    double viewportScale = 1;              // device pixels per logical pixel of the viewport
    QStringList warnings;                  // lines that could not be read
};

CaseSetup parseCaseToml(const QString& text);

} // namespace conformance
